// doctest as configured for the console: no exceptions, no signals, no threads.
#ifndef DOCTEST_CONSOLE_H
#define DOCTEST_CONSOLE_H
#define DOCTEST_CONFIG_NO_EXCEPTIONS_BUT_WITH_ALL_ASSERTS
#define DOCTEST_CONFIG_NO_POSIX_SIGNALS
#define DOCTEST_CONFIG_NO_MULTITHREADING
#define DOCTEST_CONFIG_COLORS_NONE
#include <doctest/doctest.h>
#endif
