/*
 * Checks the status row drawn with no file names set.
 */
#include "support/harness.h"

#include "console/screen.h"
#include "console/text.h"
#include "status/status.h"

namespace vela::test {
namespace {

struct smoke : fixture {};

// The blanks put the fields at columns 0, 12, 25 and 40.
TEST_F(smoke, statuslineshowsitsfields) {
    showstatus();
    EXPECT_EQ(text(0), "line: 1     column: 0    no rdfile      no wrtfile");
}

} // namespace
} // namespace vela::test
