// The help viewer: a small window with a text browser showing the help topics (one HTML file, one
// anchor "ctx<context>" per help context). TApplication::HelpContext opens it; a missing file or
// topic is reported in a message box captioned "Help".
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QTextBrowser;

namespace widgets {

class THelpViewer : public QWidget {
  public:
    explicit THelpViewer(QWidget* parent = nullptr);
    // Shows the topic of a help context from the help file ("X.HLP" -> "X.html" beside it).
    // Returns false (after the message box) when the file or the topic is missing.
    bool ShowContext(const std::string& helpFile, int32_t context);
    QTextBrowser* Browser() const { return browser_; }
    // The anchor shown last ("ctx1000"), empty before the first topic.
    std::string CurrentAnchor() const;

  private:
    QTextBrowser* browser_;
};

// The program's main help topic, shown for a request of help context 0 or below (a window or
// dialog that carries no context of its own). Unset (0), the first topic of the help file.
void SetMainHelpContext(int32_t context);

// The one viewer of the program, made on first use.
THelpViewer& HelpViewer();
// Closes the viewer if it exists (HELP_QUIT).
void CloseHelpViewer();

}  // namespace widgets
