#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <optional>

// Settings rows by section and key; no value for a key that was removed.
using TSettingRows = QMap<QPair<QString, QString>, std::optional<QString>>;
