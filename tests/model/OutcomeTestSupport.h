#pragma once

#include "TessalyError.h"

#include <QString>

#include <functional>

// How an operation ended: "done", "aborted" for a silent abort, or the
// message of the failure it raised.
inline QString Outcome(const std::function<void()> &operation)
{
    try {
        operation();
        return QStringLiteral("done");
    } catch (const EAbort &) {
        return QStringLiteral("aborted");
    } catch (const ETessaly &e) {
        return e.message();
    }
}
