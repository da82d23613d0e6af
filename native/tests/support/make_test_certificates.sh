#!/bin/sh
# Makes the certificates of the TLS tests in directory $1: a root the client
# is told to trust (ca.pem) and, signed by it, a good server certificate for
# 127.0.0.1, one that has expired and one for another name; and, signed by a
# root nobody trusts, one as a TLS-inspecting proxy would present it.
set -eu
dir=$1
cd "$dir"
mkdir -p newcerts
: >index.txt
echo 01 >serial

root() { # name subject
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
    -subj "/CN=$2" -keyout "$1.key" -out "$1.pem" 2>/dev/null
}

cat >ca.cnf <<CNF
[ca]
default_ca = test_ca
[test_ca]
database = index.txt
new_certs_dir = newcerts
serial = serial
default_md = sha256
policy = any
copy_extensions = copy
unique_subject = no
[any]
commonName = supplied
CNF

leaf() { # name root san start end
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=$1" -addext "subjectAltName=$3" -keyout "$1.key" -out "$1.csr" 2>/dev/null
  openssl ca -batch -notext -config ca.cnf -cert "$2.pem" -keyfile "$2.key" \
    -startdate "$4" -enddate "$5" -in "$1.csr" -out "$1.pem" 2>/dev/null
}

root ca "Vantel Test Root"
root inspector "Inspecting Proxy Root"
leaf good ca "IP:127.0.0.1,DNS:localhost" 20200101000000Z 20991231000000Z
leaf expired ca "IP:127.0.0.1,DNS:localhost" 20200101000000Z 20200201000000Z
leaf wrong_name ca "DNS:other.example" 20200101000000Z 20991231000000Z
leaf intercepted inspector "IP:127.0.0.1,DNS:localhost,DNS:vantel.test" 20200101000000Z 20991231000000Z
