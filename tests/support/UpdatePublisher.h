#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A publisher of updates as scripts/sign-update.sh makes one: an Ed25519 key pair in a folder of
// its own, and a folder of published files whose "update.cfg" it signs.
namespace testsupport {

class UpdatePublisher {
public:
    UpdatePublisher();

    // Base64 of the raw public key: the installation's UpdateKey.
    QString updateKey() const { return m_updateKey; }
    // The folder the files are published in (with trailing "/"): "updates/" of the site folder,
    // the folder an update server serves.
    QString folder() const { return site() + QStringLiteral("updates/"); }
    QString site() const { return m_site.path() + u'/'; }

    void publish(const QString& name, const QByteArray& content);
    // Writes the manifest of the published "update.cfg" and signs it.
    void sign(qint64 release = 1, const QString& expires = QStringLiteral("2099-12-31"));

private:
    QTemporaryDir m_keys;
    QTemporaryDir m_site;
    QString m_updateKey;
};

// The output of scripts/sign-update.sh with these arguments; a failure fails the running test.
QString runSignUpdate(const QStringList& arguments);

} // namespace testsupport
