// Helpers of the widget tests: recording the dialogs the kit asks, grabbing what a widget shows.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "widgets/Dialogs.h"
#include "widgets/Menus.h"

namespace kvtest {

// Installs a dialog answer hook for its lifetime: records every request and answers with
// Answer (mrOk unless changed).
struct DialogRecorder {
    std::vector<widgets::DialogRequest> Requests;
    widgets::TModalResult Answer = widgets::mrOk;
    DialogRecorder() {
        widgets::SetDialogAnswerHook([this](const widgets::DialogRequest& r) {
            Requests.push_back(r);
            return Answer;
        });
    }
    ~DialogRecorder() { widgets::SetDialogAnswerHook({}); }
};

// What the widget shows, its children included, in 32-bit RGB.
inline QImage Grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Number of pixels that differ between two images of the same size (-1 when sizes differ).
inline int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++n;
    return n;
}

}  // namespace kvtest
