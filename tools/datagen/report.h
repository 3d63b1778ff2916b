// Error reporting for the data generator: one logger message per failure,
// serialised, since the generator writes its files from several threads and
// the engine's logger shares one line buffer.
#ifndef DATAGEN_REPORT_H
#define DATAGEN_REPORT_H

#include "common/log.h"

void report_error(const char* fmt, ...) KORVITE_PRINTF(1, 2);

#endif
