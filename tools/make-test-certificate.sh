#!/usr/bin/env bash
# Makes a throwaway certificate authority and a code-signing certificate it
# issued, for tests that sign programs and bundles:
#   make-test-certificate.sh FOLDER
# FOLDER/ca.crt is the authority (osslsigncode verify -CAfile takes it),
# FOLDER/signer.crt and FOLDER/signer.key sign (osslsigncode sign -certs
# -key). Both are valid for two days and trusted by nothing but the tests.
set -euo pipefail
folder=${1:?folder}
mkdir -p "$folder"
cd "$folder"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj "/CN=Quillmarsh Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Quillmarsh Games Test" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > signer.ext
openssl x509 -req -in signer.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out signer.crt -days 2 \
  -extfile signer.ext 2>/dev/null
rm -f signer.csr signer.ext ca.srl
