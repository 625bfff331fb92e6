// What the end-to-end run under Wine reads back the way Windows itself keeps it, written to
// standard output as UTF-8 bytes:
//   lettore_windows link <file.lnk>        the link's target and its arguments, one a line,
//                                          as IShellLinkW gives them (the target of the item
//                                          list, which the shell resolves first, when there is
//                                          one: Wine keeps the plain path in the ANSI code page)
//   lettore_windows credential <target>    the bytes of that generic credential

#include "common/windows_links.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include <windows.h>

#include <shellapi.h>
#include <wincred.h>

int main()
{
    int n = 0;
    wchar_t** argomenti = CommandLineToArgvW(GetCommandLineW(), &n);
    if (argomenti == nullptr || n != 3) {
        std::fputs("usage: lettore_windows link FILE | credential TARGET\n", stderr);
        return 2;
    }
    const std::wstring modo = argomenti[1];
    const std::wstring nome = argomenti[2];
    try {
        if (modo == L"link") {
            const LinkReadBack link = readLink(nome);
            const std::wstring& bersaglio = link.itemTarget.empty() ? link.target : link.itemTarget;
            const std::string testo = shown(bersaglio).toStdString() + "\n"
                + shown(link.arguments).toStdString() + "\n";
            std::fwrite(testo.data(), 1, testo.size(), stdout);
            return 0;
        }
        if (modo == L"credential") {
            PCREDENTIALW c = nullptr;
            if (!CredReadW(nome.c_str(), CRED_TYPE_GENERIC, 0, &c)) {
                std::fprintf(stderr, "no credential (error %lu)\n", GetLastError());
                return 1;
            }
            std::fwrite(c->CredentialBlob, 1, c->CredentialBlobSize, stdout);
            CredFree(c);
            return 0;
        }
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
