// Reading the help file's topics and the texts that the real windows show, so that a test can
// check each topic against its window: a name in double quotes in a topic is a caption of the
// window (a button, label, group box, page, list entry or menu entry).
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "widgets/Kit.h"
#include "widgets/Menus.h"

namespace kvtest {

// The help file of the repository, as the programs install it.
inline std::string HelpFileText() {
    QFile f(QString(KV_SOURCE_DIR) + "/data/help/KVHELP.html");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The plain text of a topic: from its anchor to the next heading, tags taken out, the entities
// decoded and the white space made single blanks. Empty when the topic is missing.
inline std::string TopicText(const std::string& html, int32_t context) {
    const std::string anchor = "name=\"ctx" + std::to_string(context) + "\"";
    std::size_t from = html.find(anchor);
    if (from == std::string::npos) return {};
    from = html.find("</h2>", from);
    if (from == std::string::npos) return {};
    std::size_t to = html.find("<h2", from);
    if (to == std::string::npos) to = html.find("</body>", from);
    const std::string part = html.substr(from, to - from);
    std::string text;
    bool inTag = false;
    for (char c : part) {
        if (c == '<') {
            inTag = true;
            text += ' ';
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            text += c;
        }
    }
    for (const auto& [entity, ch] : {std::pair{"&quot;", "\""}, std::pair{"&lt;", "<"},
                                     std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}})
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::string(entity).size(), ch);
    std::string single;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank && (single.empty() || single.back() == ' ')) continue;
        single += blank ? ' ' : c;
    }
    while (!single.empty() && single.back() == ' ')
        single.pop_back();
    return single;
}

// The names a topic quotes, in order.
inline std::vector<std::string> QuotedNames(const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t at = text.find('"'); at != std::string::npos;) {
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string::npos) break;
        names.push_back(text.substr(at + 1, end - at - 1));
        at = text.find('"', end + 1);
    }
    return names;
}

// A caption as the user reads it: the accelerator marks taken out ("E&xit" reads "Exit").
inline std::string Shown(const std::string& caption) {
    std::string s;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        s += caption[i];
    }
    return s;
}

inline void AddMenuTexts(const widgets::TMenuItem& item, std::set<std::string>& texts) {
    for (int32_t i = 0; i < item.Count(); ++i) {
        const widgets::TMenuItem* sub = item.Items(i);
        if (!sub->IsLine()) texts.insert(Shown(sub->Caption()));
        AddMenuTexts(*sub, texts);
    }
}

// Every caption a window shows or can show: its title, buttons, labels, group boxes, pages,
// list entries of its drop-down lists, and the entries of its popup menus.
inline std::set<std::string> WindowTexts(QWidget* window) {
    std::set<std::string> texts;
    auto add = [&texts](const QString& t) {
        if (!t.isEmpty()) texts.insert(Shown(widgets::FromQt(t)));
    };
    add(window->windowTitle());
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        add(b->text());
    for (QLabel* l : window->findChildren<QLabel*>())
        add(l->text());
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        add(g->title());
    for (QTabWidget* t : window->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            add(t->tabText(i));
    for (QComboBox* c : window->findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i)
            add(c->itemText(i));
    // The menus declare no meta-object of their own: found by their C++ type.
    for (QObject* o : window->findChildren<QObject*>())
        if (auto* m = dynamic_cast<widgets::TPopupMenu*>(o)) AddMenuTexts(m->Items(), texts);
    return texts;
}

// The captions of a window's push buttons, shown or hidden.
inline std::vector<std::string> ButtonCaptions(QWidget* window) {
    std::vector<std::string> captions;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (!b->text().isEmpty()) captions.push_back(Shown(widgets::FromQt(b->text())));
    return captions;
}

}  // namespace kvtest
