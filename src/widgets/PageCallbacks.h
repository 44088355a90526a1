#pragma once

#include <QString>

#include <functional>

// How pages ask the main window for something; an empty callback is simply not called.
using StatusCallback = std::function<void(const QString& text)>;
using OpenPayweekCallback = std::function<void(const QString& payweek)>;
using OpenTripCallback = std::function<void(int tripId, const QString& tripLabel)>;
using PayweekShownCallback = std::function<void(const QString& payweek)>;
