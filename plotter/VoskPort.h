// The serial component as the port that the GPS tick reads.
#pragma once

#include "plotter/GpsPoll.h"
#include "serial/SerialPort.h"

namespace plotter {

class TVoskPort : public TGpsPort {
  public:
    explicit TVoskPort(serial::TVosk& vosk) : vosk_(vosk) {}
    int16_t ReadBytes(char* buffer, int16_t count) override {
        return vosk_.ReadBytes(buffer, count);
    }
    uint16_t CommError() override { return vosk_.CommError(); }
    void FlushInput() override { vosk_.FlushInput(); }

  private:
    serial::TVosk& vosk_;
};

}  // namespace plotter
