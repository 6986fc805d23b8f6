#pragma once

// A publisher's Ed25519 key made once per harness process, written as the
// packaging tool reads it (an unencrypted PEM file in the scratch folder),
// with its raw public half as the program checks with it.

#include "FuzzSupport.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace fuzzsupport {

struct TFuzzSigningKey
{
    QString KeyFile;
    QByteArray PublicKey;
};

inline const TFuzzSigningKey &FuzzSigningKey()
{
    static const TFuzzSigningKey key = [] {
        TFuzzSigningKey made;
        made.KeyFile = ScratchPath(QStringLiteral("publisher.pem"));
        EVP_PKEY *pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        Require(pkey != nullptr, "a key is made");
        unsigned char raw[32];
        size_t length = sizeof raw;
        Require(EVP_PKEY_get_raw_public_key(pkey, raw, &length) == 1 && length == sizeof raw, "its public half");
        made.PublicKey = QByteArray(reinterpret_cast<const char *>(raw), int(length));
        BIO *bio = BIO_new(BIO_s_mem());
        Require(PEM_write_bio_PrivateKey(bio, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1, "written as PEM");
        char *pem = nullptr;
        const long size = BIO_get_mem_data(bio, &pem);
        QFile file(made.KeyFile);
        Require(file.open(QIODevice::WriteOnly) && file.write(pem, size) == size, "the key file is written");
        BIO_free(bio);
        EVP_PKEY_free(pkey);
        return made;
    }();
    return key;
}

} // namespace fuzzsupport
