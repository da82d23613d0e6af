// Stand-in for the parts of Apple's Security framework (SecTrust.h,
// SecTrustSettings.h, SecPolicy.h, SecImportExport.h) that the trusted-roots
// code uses, from Apple's documentation. Syntax check only.
#pragma once
#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __SecCertificate* SecCertificateRef;
typedef struct __SecPolicy* SecPolicyRef;
typedef CFTypeRef SecKeychainItemRef;

// Zero is success, so a status must be compared with errSecSuccess and not tested as a boolean.
enum { errSecSuccess = 0 };

typedef uint32_t SecTrustSettingsDomain;
enum { kSecTrustSettingsDomainUser = 0, kSecTrustSettingsDomainAdmin = 1, kSecTrustSettingsDomainSystem = 2 };

typedef uint32_t SecTrustSettingsResult;
// TrustRoot applies to self-signed roots and TrustAsRoot to other certificates, so code that
// gathers roots has to treat them apart. Unspecified is neither trust nor denial.
enum {
  kSecTrustSettingsResultInvalid = 0,
  kSecTrustSettingsResultTrustRoot = 1,
  kSecTrustSettingsResultTrustAsRoot = 2,
  kSecTrustSettingsResultDeny = 3,
  kSecTrustSettingsResultUnspecified = 4,
};

typedef uint32_t SecExternalFormat;
enum { kSecFormatPEMSequence = 10 };
typedef uint32_t SecItemImportExportFlags;
typedef struct SecItemImportExportKeyParameters SecItemImportExportKeyParameters;

extern const CFStringRef kSecTrustSettingsPolicy;
extern const CFStringRef kSecTrustSettingsResult;
extern const CFStringRef kSecPolicyOid;
extern const CFStringRef kSecPolicyAppleSSL;

// This call and the Copy calls below that fill an out parameter hand over a reference the caller
// must release, and the out value counts only when the status is errSecSuccess.
OSStatus SecTrustCopyAnchorCertificates(CFArrayRef* anchors);
OSStatus SecTrustSettingsCopyCertificates(SecTrustSettingsDomain domain, CFArrayRef* certArray);
// Settings belong to one domain, so the same certificate can be trusted in one and denied in
// another. An empty array means trust, which differs from having no settings at all.
OSStatus SecTrustSettingsCopyTrustSettings(SecCertificateRef certRef, SecTrustSettingsDomain domain,
                                           CFArrayRef* trustSettings);
CFDictionaryRef SecPolicyCopyProperties(SecPolicyRef policyRef);
OSStatus SecItemExport(CFTypeRef secItemOrArray, SecExternalFormat outputFormat, SecItemImportExportFlags flags,
                       const SecItemImportExportKeyParameters* keyParams, CFDataRef* exportedData);

#ifdef __cplusplus
}
#endif
