// The application object for the tests of this program (the form kit needs exactly one).
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdlib>

#include "widgets/Forms.h"

namespace {

int g_argc = 1;
char g_arg0[] = "test_calibrator";
char* g_argv[] = {g_arg0, nullptr};

class AppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new widgets::TApplication(g_argc, g_argv);
        app_->SetTitle("Tarnic");
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

  private:
    widgets::TApplication* app_ = nullptr;
};

[[maybe_unused]] const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
