#pragma once

// Plain properties: text, whole numbers, coded yes/no answers and
// booleans. uvykProperties.h includes it.

#include "uvykProperties.h"

class TVYKString : public TVYKValueProperty<QString>
{
public:
    TVYKString(IVYKPropertyOwner *owner, const TStringSpec &spec);

    QString DefaultAsText() const override;
    void SetDefaultValueAsString(const QString &text) override;
    QString AsText() const override;
    int AsInteger() const override;
    double AsFloat() const override;
    QVariant GetValue() const override;
    void SetAsText(const QString &text) override;
    void SetAsInteger(int value) override;
    void SetAsFloat(double value) override;
    void SetValue(const QVariant &value) override;
    bool ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                   const QString &magnitude, bool found) override;
    QVariant DefaultFromDatabaseValue(bool &found) override;

    // AsText read where the text is held, without a copy: `spare` holds it
    // when it is held nowhere. The answer holds until the next read of a
    // default or change of the property.
    // Inline: every list the arithmetic reads asks after each change (the
    // model's own units read the held text in place).
    const QString &TextRef(QString &spare) const { return IsDefault() ? DefaultTextRef(spare) : Held().Text(); }

    // Holds `text`, the user value held already, in its own characters (a
    // text kept elsewhere, such as an element's UID, is then held once).
    // Nothing changes that anyone could see: no flag, no dependent is told.
    // The change notice is raised all the same, as for every write.
    void HoldSameText(const QString &text);

protected:
    // TextRef while the property shows its default.
    const QString &DefaultTextRef(QString &spare) const;
};

class TVYKInteger : public TVYKWholeNumberProperty<int>
{
public:
    TVYKInteger(IVYKPropertyOwner *owner, const TIntegerSpec &spec);

    QString DefaultAsText() const override;
    void SetDefaultValueAsString(const QString &text) override;
    int AsInteger() const override;
    QVariant GetValue() const override;
    void SetAsInteger(int value) override;
    void SetValue(const QVariant &value) override;
    bool SetFromXMLText(QStringView text) override;
    bool ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                   const QString &magnitude, bool found) override;
    QVariant DefaultFromDatabaseValue(bool &found) override;

    // The held value, whatever the flags say.
    int HeldValue() const { return Held(); }
};

// Code 0 unanswered, 1 No, 2 Yes.
class TvykYesNoUnk : public TVYKInteger
{
public:
    using TVYKInteger::TVYKInteger;
    QString DisplayText(bool storedName = false) const override;
    virtual bool IsValue(int code) const;
    QString ValueText() const;
};

// Code 0 unanswered, 1 No, 2 Yes, 3 n/a.
class TvykYesNoUnkNA : public TVYKInteger
{
public:
    using TVYKInteger::TVYKInteger;
    QString DisplayText(bool storedName = false) const override;
    // The code -1 asks for "unanswered or not applicable".
    bool IsValue(int code) const;
    QString ValueText() const;
};

class TVYKBoolean : public TVYKWholeNumberProperty<bool>
{
public:
    TVYKBoolean(IVYKPropertyOwner *owner, const TBooleanSpec &spec);

    QString DefaultAsText() const override;
    void SetDefaultValueAsString(const QString &text) override;
    int AsInteger() const override;
    QVariant GetValue() const override;
    QVariant GetDisplayValue() const override;
    void SetAsInteger(int value) override;
    void SetValue(const QVariant &value) override;
    void SetDisplayValue(const QVariant &value) override;
    bool SetFromXMLText(QStringView text) override;
    bool ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                   const QString &magnitude, bool found) override;
    QVariant DefaultFromDatabaseValue(bool &found) override;
    QString DisplayText(bool storedName = false) const override;

    bool AsBoolean() const { return AsInteger() != 0; }
    void SetAsBoolean(bool value) { SetAsInteger(value ? 1 : 0); }
};
