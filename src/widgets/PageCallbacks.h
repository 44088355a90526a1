#pragma once

#include <QString>

#include <functional>

// How the Trips page asks the main window for something; an empty callback is simply not called.
using StatusCallback = std::function<void(const QString& text)>;
using OpenPayweekCallback = std::function<void(const QString& payweek)>;
