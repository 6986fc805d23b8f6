/*
 * A modal dialog edits a proxy's server, port and optional basic-authentication credentials,
 * filled from a settings store and saved back to it on Ok. ShowProxyDialog builds the dialog and
 * starts the store's load with a callback that calls SetParams, then runs it. Until that callback
 * arrives, the server fields, the authentication group and Ok stay disabled and m_filled stays
 * false. Each time the dialog is shown, its captions are translated through the optional Translate
 * function and the four labels are given one common width.
 */
#include "ufmProxyParams.h"

#include "DialogSupport.h"
#include "Prompter.h"
#include "uProxySecret.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace {

// Put before the store's error text when Save fails; the blank line separates the two.
const QString SaveFailedText = QStringLiteral("The proxy settings could not be saved.\r\n\r\n");

} // namespace

TfmProxyParams::TfmProxyParams(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmProxyParams"));
    setWindowTitle(QStringLiteral("Paramètres du Proxy"));

    la__ProxyServername = Named(new QLabel(QStringLiteral("Nom du serveur"), this), "la__ProxyServername");
    edPRoxyServerName = Named(new QLineEdit(this), "edPRoxyServerName");
    edPRoxyServerName->setMinimumWidth(240);
    la__ProxyPort = Named(new QLabel(QStringLiteral("Port du serveur"), this), "la__ProxyPort");
    edProxyPort = Named(new QSpinBox(this), "edProxyPort");
    edProxyPort->setRange(-1, 65535); // a port read as -1 shows as it is
    edProxyPort->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    la__ProxyServername->setBuddy(edPRoxyServerName);
    la__ProxyPort->setBuddy(edProxyPort);

    // The check box heads the group it governs.
    gbAuthentification = Named(new QGroupBox(this), "gbAuthentification");
    // Parented to the group, so disabling the group in SetEditable also disables the check box
    // along with the credential fields.
    ck__ProxyAuthentification = Named(new QCheckBox(QStringLiteral("Paramètres d'autorisation"), gbAuthentification),
                                      "ck__ProxyAuthentification");
    la__Username = Named(new QLabel(QStringLiteral("Identifiant"), gbAuthentification), "la__Username");
    edProxyUsername = Named(new QLineEdit(gbAuthentification), "edProxyUsername");
    la__Password = Named(new QLabel(QStringLiteral("Mot de passe"), gbAuthentification), "la__Password");
    edPRoxyPAssword = Named(new QLineEdit(gbAuthentification), "edPRoxyPAssword");
    edPRoxyPAssword->setEchoMode(QLineEdit::Password);
    la__Username->setBuddy(edProxyUsername);
    la__Password->setBuddy(edPRoxyPAssword);

    auto *buttons = new QDialogButtonBox(this);
    bb__Ok = Named(buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole), "bb__Ok");
    bb__Cancel = Named(buttons->addButton(QStringLiteral("&Annuler"), QDialogButtonBox::RejectRole), "bb__Cancel");
    bb__Ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Created without a parent; the addLayout call below hands it to the vertical layout.
    auto *server = new QFormLayout;
    server->addRow(la__ProxyServername, edPRoxyServerName);
    server->addRow(la__ProxyPort, edProxyPort);
    auto *auth = new QFormLayout(gbAuthentification);
    auth->addRow(ck__ProxyAuthentification);
    auth->addRow(la__Username, edProxyUsername);
    auth->addRow(la__Password, edPRoxyPAssword);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(server);
    layout->addWidget(gbAuthentification);
    layout->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it and it
    // follows the label widths set in showEvent.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked fires only on user interaction, not on setChecked, which is why SetParams calls
    // UpdateAuthControls itself.
    connect(ck__ProxyAuthentification, &QCheckBox::clicked, this, &TfmProxyParams::ck__ProxyAuthentificationClick);
    // Nothing to change until the settings have been read.
    SetEditable(false);
}

void TfmProxyParams::SetEditable(bool editable)
{
    // The group is toggled instead of its children, so the enabled state that UpdateAuthControls
    // gave the credential fields is kept and shows again once the group is enabled.
    for (QWidget *w : std::initializer_list<QWidget *>{edPRoxyServerName, edProxyPort, gbAuthentification, bb__Ok})
        w->setEnabled(editable);
}

// Runs from the store's load callback: it fills the controls, marks the dialog filled, unlocks
// editing, then enables the credentials only when authentication is checked.
void TfmProxyParams::SetParams(const TProxyParams &params)
{
    edPRoxyServerName->setText(params.Server);
    // The spin box clamps a port outside -1..65535 to the nearer bound.
    edProxyPort->setValue(params.Port);
    ck__ProxyAuthentification->setChecked(params.BasicAuthentication);
    edProxyUsername->setText(params.Username);
    edPRoxyPAssword->setText(params.Password);
    m_filled = true;
    SetEditable(true);
    UpdateAuthControls();
}

TProxyParams TfmProxyParams::Params() const
{
    return {ck__ProxyAuthentification->isChecked(), edProxyPort->value(), edPRoxyServerName->text(),
            edProxyUsername->text(), edPRoxyPAssword->text()};
}

void TfmProxyParams::UpdateAuthControls()
{
    const bool on = ck__ProxyAuthentification->isChecked();
    edProxyUsername->setEnabled(on);
    edPRoxyPAssword->setEnabled(on);
}

void TfmProxyParams::ck__ProxyAuthentificationClick()
{
    UpdateAuthControls();
}

void TfmProxyParams::showEvent(QShowEvent *event)
{
    // Translation runs before measuring, because the label widths depend on the final texts.
    TranslateCaptions();
    // One label width inside and outside the group, for the texts shown.
    const QList<QLabel *> labels = {la__ProxyServername, la__ProxyPort, la__Username, la__Password};
    // For example, label hints of 90, 70, 80 and 110 pixels give all four labels a minimum of 110,
    // so both forms get the same label column width.
    int labelWidth = 0;
    for (QLabel *label : labels)
        labelWidth = qMax(labelWidth, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setMinimumWidth(labelWidth);
    QDialog::showEvent(event);
    // adjustSize after the base show picks up the new minimum widths; the window is then centred
    // on its screen's available area.
    adjustSize();
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TfmProxyParams::TranslateCaptions()
{
    // Without a translate function the captions set in the constructor stay as they are.
    if (!Translate)
        return;
    setWindowTitle(Translate(QStringLiteral("fmProxyParams_caption"), windowTitle()));
    bb__Cancel->setText(Translate(QStringLiteral("Cancel"), bb__Cancel->text()));
    bb__Ok->setText(Translate(QStringLiteral("Ok"), bb__Ok->text()));
    ck__ProxyAuthentification->setText(
        Translate(QStringLiteral("ProxyAuthentification"), ck__ProxyAuthentification->text()));
    const std::pair<QLabel *, const char *> labels[] = {{la__ProxyServername, "ProxyServername"},
                                                        {la__ProxyPort, "ProxyPort"},
                                                        {la__Username, "Username"},
                                                        {la__Password, "Password"}};
    for (const auto &[label, key] : labels)
        label->setText(Translate(QLatin1String(key), label->text()));
}

// Returns false on Cancel, or when the dialog closes before the store delivered settings;
// otherwise it saves what the dialog shows and returns true, even when saving failed after
// reporting the error.
bool ShowProxyDialog(TProxySettingsStore &store, TProxyParams &params, const TTranslate &translate)
{
    TfmProxyParams dialog(DialogOwner());
    dialog.Translate = translate;
    // The password comes from the keyring, later; the dialog shows meanwhile.
    store.Load(
        &dialog,
        [&dialog, &params](const TProxyParams &loaded, bool) {
            // params also takes the loaded values, so the caller sees them even when the user
            // cancels after loading.
            params = loaded;
            dialog.SetParams(loaded);
        },
        TPasswordRead::Always);
    if (Prompter().Exec(dialog) != QDialog::Accepted || !dialog.Filled())
        return false;
    params = dialog.Params();
    const QString error = store.Save(params);
    if (!error.isEmpty())
        Prompter().Message(TMsgKind::Error, SaveFailedText + error, mbOK);
    return true;
}
