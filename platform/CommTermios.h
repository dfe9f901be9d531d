// The translation between the device control block and termios settings, used by the COM-port
// functions and open to tests (a pseudo-terminal takes neither parity nor data bits, so the
// mapping cannot be seen through one).
#pragma once

#include "platform/Comm.h"

#include <termios.h>

namespace platform {

// Puts the rate, framing and flow control of dcb into t, leaving every other setting of t;
// 0, or IE_BAUDRATE, IE_BYTESIZE or IE_DEFAULT with t unchanged.
int16_t DcbToTermios(const DCB& dcb, termios& t);
// Fills the rate, framing and flow-control fields of dcb from t (not Id or EvtChar).
void TermiosToDcb(const termios& t, DCB& dcb);

}  // namespace platform
