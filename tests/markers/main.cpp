// The marker layer and dialog tests need the application object before any widget exists; this
// main makes it (on the offscreen platform unless told otherwise) and then runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "widgets/Forms.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    widgets::TApplication app(argc, argv);
    app.SetTitle("Kelvane");
    return RUN_ALL_TESTS();
}
