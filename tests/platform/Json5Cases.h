#pragma once

#include "platform/Json5.h"

#include <QList>
#include <QString>

// Case tables shared by the value, error and reference-reader tests. They sit
// apart from the test class because moc cannot read their raw string literals.

struct ValueCase {
    const char *name;
    QString input;
    QString canonical;
};

struct NumberCase {
    const char *name;
    QString input;
    ruvo::Json5Value::Type type;
    QString canonical;
    // A reader built on doubles rounds integers past 2^53; ours keeps them.
    bool exactBeyondDouble = false;
};

struct ErrorCase {
    const char *name;
    QString input;
    QString message;
    int line;
    int column;
};

// Documents beyond the conformance suite: escapes, keys, white space and
// number edges that the suite leaves out.
const QList<ValueCase> &json5ValueCases();
// Which kind each literal becomes.
const QList<NumberCase> &json5NumberCases();
// Rejected documents with the message and position they must report.
const QList<ErrorCase> &json5ErrorCases();
