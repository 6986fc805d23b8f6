#pragma once

// The editor of the generic module: a total typed in, with its efficiency
// and share, and what kinds of module it replaces, from which its accuracy
// level is estimated.

#include "ufmModuleForm.h"

class TfmGeneric : public TfmModuleForm
{
    Q_OBJECT

public:
    explicit TfmGeneric(TElement *element, QWidget *parent = nullptr);

    void Refresh(TfmAncestor &binding, bool warnings) override;

protected:
    void FormShown() override;

private:
    void AddReplacement(TFormBuilder &b, const QString &kind, const QString &caption, const QString &levelName,
                        const QString &question, const QStringList &answers);

    QWidget *paAccuracies;
};
