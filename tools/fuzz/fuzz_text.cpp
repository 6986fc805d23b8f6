// The small text parsers of stored values: the escape format, invariant
// numbers, delimited fields, the unit spec of a float property and its
// stored "value|unit" form, and the cell and table decoders of defaults.
// The first byte picks the delimiter; the rest is the text.

#include "FuzzSupport.h"
#include "uDefaults.h"
#include "uHelpers.h"
#include "uUnits.h"

#include <QStringDecoder>

namespace {

template <class U>
void ExerciseUnit(const QString &spec, const QString &stored)
{
    U unit(nullptr, spec);
    const QString value = unit.SetFromStored(stored);
    unit.StoredSuffix();
    for (int i = -1; i <= unit.UnitCount(); ++i) {
        unit.UnitName(i);
        unit.UnitName(i, true);
        unit.FromBase(i, unit.ToBase(i, StrToFloatDefInv(value, 1.0)));
    }
    unit.CurrentUnitName();
    unit.BaseUnitName();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char delimiters[] = ",;|?:= \t";
    const QChar delimiter = QLatin1Char(delimiters[data[0] % (sizeof delimiters - 1)]);
    const QString text = QStringDecoder(QStringDecoder::Utf8).decode(QByteArrayView(data + 1, qsizetype(size - 1)));

    // Any text survives escaping and unescaping.
    const QString escaped = EscapeText(text, QLatin1Char('\\'), QStringLiteral("\r\n,"), QStringLiteral("<>"));
    fuzzsupport::Require(UnescapeText(escaped, QLatin1Char('\\')) == text, "escaped text reads back");
    UnescapeText(text, QLatin1Char('\\'));
    UnescapeText(text, delimiter);

    double value = 0;
    if (TryStrToFloatInv(text, value)) {
        double again = 0;
        fuzzsupport::Require(TryStrToFloatInv(FloatToStrInv(value), again), "a number's own text reads back");
    }

    TAString items;
    SplitText(text, delimiter, items);
    MakeIdentifier(text, true);
    QString rest = text;
    FetchField(rest, delimiter);

    DecodeCell(text);
    TAString columns;
    SplitTableDefault(text, &columns);
    SplitMatrix(text, QLatin1Char(';'), delimiter);
    StampToDate(text);

    // A unit text is kept only while a unit holds it: the fuzzer makes
    // units of a new one on every input.
    const qsizetype unitTexts = TVYKUnit::KeptTextCount();
    const qsizetype bar = text.indexOf(u'\n');
    const QString spec = bar < 0 ? text : text.left(bar);
    const QString stored = bar < 0 ? QString() : text.mid(bar + 1);
    ExerciseUnit<TVYKUnitMass>(spec, stored);
    ExerciseUnit<TVYKUnitEnergyPerMass>(spec, stored);
    ExerciseUnit<TVYKUnitFuelPerArea>(spec, stored);
    ExerciseUnit<TVYKUnitGazMassPerMass>(spec, stored);
    fuzzsupport::Require(TVYKUnit::KeptTextCount() == unitTexts, "unit texts go with their units");
    return 0;
}
