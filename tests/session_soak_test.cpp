// A short random-input soak (tools/soak.sh): a fixed seed's 3000 passes of
// moves, clicks, drags, the wheel and keys over the demo directory's
// desktop, browser, model windows and viewers end cleanly, with the leak
// check silent, no sanitizer report and nothing written outside the scratch
// folder. The long soak is the same script with --passes 100000.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

TEST(SessionSoak, AFixedSeedsRandomInputEndsCleanly) {
    std::string out, errors;
    std::string command = TARN_SOURCE_DIR;
    command += "/tools/soak.sh --seed 1 --passes 3000 --timeout 300 --build ";
    command += TARN_BINARY_DIR;
    EXPECT_EQ(run_command(command, &out, &errors), 0) << out << errors;
    EXPECT_NE(out.find("no findings"), std::string::npos) << out << errors;
}

} // namespace
