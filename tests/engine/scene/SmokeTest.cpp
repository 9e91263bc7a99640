/*
 * Steps an empty world twice and checks that no objects appear.
 */
#include <gtest/gtest.h>
#include "tests/support/TestWorld.h"
TEST(Smoke, Builds) { meadow::test::TestWorld w; w.Step(2); EXPECT_EQ(w.scene().objectCount(), 0u); }
