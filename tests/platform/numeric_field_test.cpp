// Typed numbers brought into a numeric field's range: the nearest limit for a number past it,
// however long it is, the number itself within it; text that is no number is not taken.

#include <gtest/gtest.h>

#include <QString>

#include "NumericField.h"

namespace {

TEST(TypedNumberInRange, WholeNumbers) {
    struct Row {
        const char* text;
        int min;
        int max;
        bool number;
        int value;
    };
    const Row rows[] = {
        {"99999", 0, 4095, true, 4095},
        {"-5", 0, 65535, true, 0},
        {"0", 1, 255, true, 1},
        {"1234", 0, 4095, true, 1234},
        {"+12", 0, 100, true, 12},
        {"007", 0, 100, true, 7},
        {" 42 ", 0, 100, true, 42},
        {"-7", -10, 10, true, -7},
        // Past any int: the limit on the number's side.
        {"123456789012345678901234567890", 0, 65535, true, 65535},
        {"-123456789012345678901234567890", -10, 10, true, -10},
        {"", 0, 10, false, 0},
        {"-", 0, 10, false, 0},
        {"1e5", 0, 10, false, 0},
        {"12a", 0, 100, false, 0},
        {"1.5", 0, 10, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int value = -999;
        EXPECT_EQ(TypedIntegerInRange(QString::fromLatin1(row.text), row.min, row.max, value),
                  row.number);
        EXPECT_EQ(value, row.number ? row.value : -999);
    }
}

TEST(TypedNumberInRange, DecimalNumbers) {
    struct Row {
        QString text;
        double min;
        double max;
        bool number;
        double value;
    };
    const Row rows[] = {
        {"100000", 0.0, 86400.0, true, 86400.0},
        {"-1.5", 0.0, 86400.0, true, 0.0},
        {"2.25", 0.0, 86400.0, true, 2.25},
        {".5", 0.0, 1.0, true, 0.5},
        {"5.", 0.0, 10.0, true, 5.0},
        {QString(400, QLatin1Char('9')), 0.0, 60.0, true, 60.0},
        {QLatin1Char('-') + QString(400, QLatin1Char('9')), -1.0, 60.0, true, -1.0},
        {"1e3", 0.0, 10.0, false, 0.0},
        {"1.2.3", 0.0, 10.0, false, 0.0},
        {".", 0.0, 10.0, false, 0.0},
        {"", 0.0, 10.0, false, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.left(20).toStdString());
        double value = -999.0;
        EXPECT_EQ(TypedDecimalInRange(row.text, row.min, row.max, value), row.number);
        EXPECT_DOUBLE_EQ(value, row.number ? row.value : -999.0);
    }
}

}  // namespace
