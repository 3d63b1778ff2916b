// Formats the message locally and hands it to the logger under a lock.
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

static std::mutex report_mutex;

void report_error(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(report_mutex);
    error("%s", buf);
}
