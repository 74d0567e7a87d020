#pragma once

#include "common/KeepPdf.h"
#include "common/PageChecks.h"
#include "common/TestRecords.h"

#include <QImage>
#include <QString>
