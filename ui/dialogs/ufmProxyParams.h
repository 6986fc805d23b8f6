#pragma once

// The proxy settings dialog, opened from the update wizards. Its texts are
// French; the wizard that opens it passes its translation.
//
//   TProxyParams params;
//   if (ShowProxyDialog(store, params, UpgradeEnglishText))
//       ApplyProxyParams(request, params);

#include "uProxyParams.h"
#include "uUpgradeCaptions.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TProxySettingsStore;

class TfmProxyParams : public QDialog
{
    Q_OBJECT

public:
    explicit TfmProxyParams(QWidget *parent = nullptr);

    // (key, text shown) -> text to show; without one the French stays.
    TTranslate Translate;

    // Fills the controls; until then they cannot be changed.
    void SetParams(const TProxyParams &params);
    TProxyParams Params() const;
    bool Filled() const { return m_filled; }

    // The user name and password can be edited exactly while the box is checked.
    void UpdateAuthControls();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetEditable(bool editable);
    void TranslateCaptions();
    void ck__ProxyAuthentificationClick();

    bool m_filled = false;
    QLabel *la__ProxyServername;
    QLineEdit *edPRoxyServerName;
    QLabel *la__ProxyPort;
    QSpinBox *edProxyPort;
    QGroupBox *gbAuthentification;
    QCheckBox *ck__ProxyAuthentification;
    QLabel *la__Username;
    QLineEdit *edProxyUsername;
    QLabel *la__Password;
    QLineEdit *edPRoxyPAssword;
    QPushButton *bb__Ok;
    QPushButton *bb__Cancel;
};

// Loads the settings (password included) into `params` and shows them. On
// OK the values typed go into `params` and are saved; a failed save is
// shown, and the values still serve this run. False on Cancel, which saves
// nothing.
bool ShowProxyDialog(TProxySettingsStore &store, TProxyParams &params, const TTranslate &translate = {});
