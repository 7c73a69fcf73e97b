// Where this tree's test data lie. Defined in test_paths.cpp, the one file of
// a test program that reads the generated korvel_test_paths.h, so that the
// other files compile the same wherever the tree lies.
#pragma once

const char* KorvelTestDataDir();
