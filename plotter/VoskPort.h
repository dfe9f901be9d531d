// The serial component as the port that the GPS tick reads.
#pragma once

#include <algorithm>

#include "platform/Comm.h"
#include "plotter/Autopilot.h"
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

// The serial component as the port of the autopilot sentences: the transmit queue is the
// component's write buffer, less what the driver still holds unsent.
class TVoskPilotPort : public TPilotPort {
  public:
    explicit TVoskPilotPort(serial::TVosk& vosk) : vosk_(vosk) {}
    int32_t TransmitRoom() override {
        if (vosk_.CommId() < 0) return -1;
        platform::COMSTAT status;
        platform::GetCommError(vosk_.CommId(), &status);
        return std::max<int32_t>(0, vosk_.WriteBufferSize() - status.cbOutQue);
    }
    int16_t WriteBytes(const char* buffer, int16_t count) override {
        return vosk_.WriteBytes(buffer, count);
    }

  private:
    serial::TVosk& vosk_;
};

}  // namespace plotter
