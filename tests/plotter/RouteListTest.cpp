// The route register in the plotter: made and loaded at start-up, its bad entries reported once,
// and its routes in a list box with each row's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartTestKit.h"
#include "navcore/Globals.h"
#include "navcore/RouteRegister.h"
#include "plotter/MainWindow.h"
#include "plotter/RouteListBox.h"
#include "widgets/FileListBox.h"

namespace {

using RouteList = kvtest::ChartFixture;

// Of the four entries only "1.RTE=Home" becomes a route. One file name carries a path, one has 16
// characters against the limit of 12, and the last has an empty value, which is dropped without a
// report.
TEST_F(RouteList, StartUpLoadsTheRegisterAndReportsItsBadEntries) {
    home->Write("KELROUTE.DIR",
                "[Register List]\r\n1.RTE=Home\r\n..\\KELVANE.INI=Settings\r\n"
                "TOOLONGNAME1.RTE=Long\r\n2.RTE=\r\n");
    Start({}, "[Program Setup]\r\nRoute Dir=.\\R\\\r\n");
    ASSERT_NE(plotter::Routes, nullptr);
    EXPECT_EQ(plotter::Routes->Count(), 1);
    EXPECT_EQ(plotter::Routes->FileOf("Home"), "1.RTE");
    EXPECT_EQ(plotter::Routes->Dir, home->Dir() + ".\\R\\");
    EXPECT_EQ(plotter::Routes->Ext, "RTE");
    EXPECT_TRUE(dialogs.asked.empty()) << "nothing is shown before the window is up";
    frm->ShowSkippedRoutes();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Caption, "Kelvane");
    const std::string why = ": not a plain file name of at most 12 characters";
    EXPECT_EQ(dialogs.asked[0].Text, "These entries of the route register " + home->Dir() +
                                         "KELROUTE.DIR are left out:\n..\\KELVANE.INI" + why +
                                         "\nTOOLONGNAME1.RTE" + why);

    // A second start-up needs a fresh home and fresh globals, so the fixture is taken down and set
    // up by hand. The final check also relies on the recorded boxes being cleared here, since the
    // first half left one.
    TearDown();
    SetUp();
    home->Write("KELROUTE.DIR", "[Register List]\r\n1.RTE=Home\r\n2.RTE=\r\n");
    Start({});
    frm->ShowSkippedRoutes();
    EXPECT_TRUE(dialogs.asked.empty()) << "an empty value is no entry to report";
}

TEST_F(RouteList, ListBoxRowsKeepTheirFiles) {
    home->Write("KELROUTE.DIR",
                "[Register List]\r\n1.RTE=Solent\r\n2.RTE=Brixham\r\n3.RTE=Solent\r\n"
                "4.RTE=alderney\r\n");
    Start({});
    // The register picks the new file's name, so the test keeps what it returns. The new route
    // goes in front of the loaded ones.
    const std::string added = plotter::Routes->AddRoute("Brixham");
    widgets::TListBox box;
    // Rows and files both start with stale content, so a fill that appended would fail the count
    // of 5.
    box.Add("stale row");
    std::vector<std::string> files = {"stale"};
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "in register order");
        box.SetSorted(sorted);
        ASSERT_EQ(plotter::FillRouteList(*plotter::Routes, box, files), 5);
        if (sorted) {
            EXPECT_EQ(box.Items(), (std::vector<std::string>{"alderney", "Brixham", "Brixham",
                                                             "Solent", "Solent"}));
            // Sorting ignores case, since by byte value "alderney" would come after "Solent".
            // Equal names stay in register order, so a route is found by its row and not by its
            // name.
            EXPECT_EQ(files, (std::vector<std::string>{"4.RTE", added, "2.RTE", "1.RTE", "3.RTE"}));
        } else {
            EXPECT_EQ(box.Items(), (std::vector<std::string>{"Brixham", "Solent", "Brixham",
                                                             "Solent", "alderney"}));
            EXPECT_EQ(files, (std::vector<std::string>{added, "1.RTE", "2.RTE", "3.RTE", "4.RTE"}));
        }
    }
}

}  // namespace
