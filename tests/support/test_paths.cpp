/*
 * Returns the data directory that the generated header fixes as KORVEL_TEST_DATA.
 */
#include "tests/support/test_paths.h"

#include "korvel_test_paths.h"

const char* KorvelTestDataDir() { return KORVEL_TEST_DATA; }
