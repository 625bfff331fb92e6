# Run at every build of the Windows package (cmake -P): writes SORGENTI.txt, which says from which
# commit the programs were built and where the sources of what they link can be had, and puts the
# sources of that very commit beside it (sorgenti/), so that a user who wants another Qt can
# rebuild the programs with it. Writes only what changed, so that an unchanged tree builds
# nothing again.
#
#   -DSORGENTE=<source dir> -DUSCITA=<folder> -DVERSIONE=<version> -DTOOLCHAIN=<toolchain dir>
#   -DAVVISI=<notices dir>
foreach(v SORGENTE USCITA VERSIONE TOOLCHAIN AVVISI)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "VildaroSorgenti.cmake: ${v} is not set")
  endif()
endforeach()

function(scrivi_se_cambia file testo)
  file(WRITE ${file}.nuovo "${testo}")
  # configure_file leaves a file whose bytes are the same untouched.
  configure_file(${file}.nuovo ${file} COPYONLY)
  file(REMOVE ${file}.nuovo)
endfunction()

function(leggi_riga file prefisso variabile)
  file(STRINGS ${file} righe REGEX "^${prefisso} ")
  string(REGEX REPLACE "^${prefisso} " "" valore "${righe}")
  set(${variabile} "${valore}" PARENT_SCOPE)
endfunction()

find_package(Git QUIET)
set(commit "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SORGENTE} rev-parse HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE esito)
  if(NOT esito EQUAL 0)
    set(commit "")
  endif()
endif()
if(commit STREQUAL "")
  message(FATAL_ERROR "VildaroSorgenti.cmake: ${SORGENTE} is no git clone: the package must name "
    "the commit it was built from")
endif()
# Changes not yet committed go into the archive too (a commit object that no branch holds), and
# the text says so: the archive is then what was built, the commit only its base.
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SORGENTE} stash create
  OUTPUT_VARIABLE modifiche OUTPUT_STRIP_TRAILING_WHITESPACE)
if(modifiche STREQUAL "")
  set(albero ${commit})
  set(nota_modifiche "")
else()
  # Named by its tree, which stays the same for the same files, so that a rebuild of an unchanged
  # tree makes no new archive.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SORGENTE} rev-parse ${modifiche}^{tree}
    OUTPUT_VARIABLE albero OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(nota_modifiche "\nI file avevano modifiche non ancora registrate in quel commit: l'archivio
dei sorgenti le contiene (è l'albero git ${albero}).\n")
endif()
string(SUBSTRING ${albero} 0 12 breve)
set(nome_archivio Vildaro-${VERSIONE}-sorgenti-${breve}.tar.gz)
file(MAKE_DIRECTORY ${USCITA}/sorgenti)
if(NOT EXISTS ${USCITA}/sorgenti/${nome_archivio})
  file(GLOB vecchi ${USCITA}/sorgenti/*)
  if(vecchi)
    file(REMOVE ${vecchi})
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SORGENTE} archive --format=tar.gz
    --prefix=Vildaro-${VERSIONE}/ -o ${USCITA}/sorgenti/${nome_archivio} ${albero}
    RESULT_VARIABLE esito)
  if(NOT esito EQUAL 0)
    message(FATAL_ERROR "VildaroSorgenti.cmake: git archive failed")
  endif()
endif()

leggi_riga(${TOOLCHAIN}/versions.txt qt6-base qt)
leggi_riga(${TOOLCHAIN}/versions.txt openssl openssl)
leggi_riga(${TOOLCHAIN}/versions.txt sqlcipher sqlcipher)
string(REPLACE "+" "%2B" qt_url "${qt}")
string(REPLACE "+" "%2B" openssl_url "${openssl}")
file(STRINGS ${AVVISI}/qt-patch.txt patch)
list(JOIN patch "\n    " patch)
file(STRINGS ${AVVISI}/qt-configure.txt opzioni)
list(JOIN opzioni "\n    " opzioni)
set(mingw "")
foreach(pacchetto g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${pacchetto}
    OUTPUT_VARIABLE versione ERROR_QUIET)
  string(APPEND mingw "    ${pacchetto} ${versione}\n")
endforeach()

set(testo "Vildaro ${VERSIONE} per Windows: da quali sorgenti
==========================================

Questi programmi sono stati costruiti dal commit
    ${commit}
del repository di Vildaro.
${nota_modifiche}
I sorgenti completi di questi programmi sono nella cartella \"sorgenti\"
(${nome_archivio}), con le istruzioni per ricostruire i programmi: il
README.md e lo script scripts/test-windows.sh, che costruisce anche Qt, OpenSSL e
SQLCipher dai pacchetti sorgente di Debian qui sotto.

Qt
--
I programmi contengono Qt collegato in modo statico (LGPL versione 3, testo in
licenze/Qt-LGPL-3.0-only.txt; i componenti di terze parti che Qt contiene sono in
licenze/Qt-componenti-terzi.txt). È costruito dal pacchetto sorgente di Debian
qt6-base versione ${qt}, che si ottiene su Debian 12 con
    apt-get source qt6-base=${qt}
oppure da
    https://snapshot.debian.org/package/qt6-base/${qt_url}/
Delle patch di Debian (debian/patches) sono applicate solo queste, in quest'ordine:
    ${patch}
Le opzioni date a configure:
    ${opzioni}
Chi vuole usare un'altra versione di Qt (o una Qt modificata) può ricostruire e
ricollegare i programmi con essa partendo da questi sorgenti.

Le altre librerie
-----------------
Dai pacchetti sorgente di Debian, con tutte le loro patch, collegate in modo statico:
    openssl ${openssl}     https://snapshot.debian.org/package/openssl/${openssl_url}/
    sqlcipher ${sqlcipher}      https://snapshot.debian.org/package/sqlcipher/${sqlcipher}/
Il compilatore e le librerie di base di Windows (mingw-w64, con winpthreads), dai
pacchetti binari di Debian 12:
${mingw}
Le licenze di ognuna sono nella cartella \"licenze\".
")
string(REPLACE "\n" "\r\n" testo "${testo}")
# UTF-8 with a byte-order mark, as Notepad's older versions need to show the accents.
string(ASCII 239 187 191 bom)
scrivi_se_cambia(${USCITA}/SORGENTI.txt "${bom}${testo}")
