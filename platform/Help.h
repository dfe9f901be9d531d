// Help topics: the help file named in the settings ("KVHELP.HLP") stands for an HTML file of the
// same name with the extension ".html" beside it, with one anchor "ctx<context>" per help
// context (<a name="ctx1000">). The viewer is the form kit's THelpViewer.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The HTML file for a help file name: the extension replaced by ".html"; when that file does not
// exist exactly, a case-insensitive match in its directory, else the same name beside the running
// program (where the help is installed). Empty when none exists.
std::string HelpHtmlPath(const std::string& helpFile);
// The anchor name of a help context: "ctx1000".
std::string HelpAnchor(int32_t context);
// True when the HTML text carries the anchor of the context.
bool HelpHasTopic(const std::string& htmlText, int32_t context);

}  // namespace platform
