#include "vildarodb/comandi.h"

#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "store/database.h"
#include "store/impostazione_password.h"
#include "store/memoria_riservata.h"
#include "store/portachiavi.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cstdio>
#include <optional>

namespace VildaroDb {

namespace {

using Base::esisteVoce;
using Base::virgolette;
using Store::DovePassword;

QString doveSalvata(const QString& percorsoDb, const Store::PasswordSalvata& s)
{
    if (s.dove == DovePassword::Portachiavi)
        return Store::Portachiavi::nelNome() + QStringLiteral(": ")
            + Store::Portachiavi::descriviVoce(QString::fromLatin1(Store::servizioPortachiavi),
                s.voce.isEmpty() ? Store::vocePortachiavi(percorsoDb) : s.voce);
    return QStringLiteral("nel file %1 (permessi 0600, solo il proprietario lo legge), "
                          "perché %2. Chi legge questo file apre il database: va custodito "
                          "come la password")
        .arg(Base::virgolette(Store::percorsoFileChiave(percorsoDb)), s.motivo);
}

// The folder must be there and writable before anything is stored, so that
// a refusal leaves no setting behind.
bool cartellaUsabile(const QString& cartella)
{
    const QFileInfo info(cartella);
    if (!info.exists())
        scrivi(true, QStringLiteral("La cartella %1 non esiste.").arg(Base::virgolette(cartella)));
    else if (!info.isDir())
        scrivi(true, QStringLiteral("%1 non è una cartella.").arg(Base::virgolette(cartella)));
    else if (!info.isWritable())
        scrivi(true,
            QStringLiteral("Nella cartella %1 non si può scrivere.")
                .arg(Base::virgolette(cartella)));
    else
        return true;
    return false;
}

constexpr qsizetype lunghezzaGruppo = 4;

// The password as the recovery key is shown: groups of four characters, parted by blanks, which
// no generated password holds.
QString aGruppi(const QString& password)
{
    QString gruppi;
    gruppi.reserve(password.size() + password.size() / lunghezzaGruppo + 1);
    for (qsizetype i = 0; i < password.size(); i += lunghezzaGruppo) {
        if (i > 0)
            gruppi.append(u' ');
        gruppi.append(QStringView(password).mid(i, lunghezzaGruppo));
    }
    return gruppi;
}

// The recovery key and how to keep it, on standard output only: a terminal or whatever the
// user sent it to, never a log of the tool's own.
void mostraChiaveDiRecupero(const QString& percorsoDb, const QString& password)
{
    QString gruppi = aGruppi(password);
    QString testo = QStringLiteral(
        "\nChiave di recupero del database %1 (è la sua password; gli spazi tra i gruppi "
        "non ne fanno parte):\n\n    %2\n\n"
        "Conservarla lontano da questo computer: scritta su carta e messa al sicuro, oppure in "
        "un gestore di password. Senza di essa una copia di %3 non si può aprire su un altro "
        "computer, né qui se l'impostazione della password va persa. Con la chiave: «VildaroDb "
        "set-password CARTELLA» e digitarla quando viene chiesta. Per rivederla: «VildaroDb "
        "chiave-di-recupero %4».\n")
                        .arg(virgolette(percorsoDb), gruppi,
                            virgolette(QString::fromLatin1(Store::nomeFileDatabase)),
                            Store::cartellaPerIlComando(percorsoDb));
    Store::ByteRiservati byte(testo.toUtf8());
    Store::cancella(gruppi);
    Store::cancella(testo);
    // A Windows console shows it as its own text; a pipe or a file gets UTF-8.
    Os::scriviTesto(false, std::string_view(byte.constData(), static_cast<size_t>(byte.size())));
}

// The lock of a creation in progress: a lock the kernel drops when its holder
// ends, however it ends, so a killed run never blocks the next one. The file
// goes once the creation is over.
class BloccoCreazione {
public:
    explicit BloccoCreazione(const QString& cartella)
        : m_percorso(
            Base::percorsoOs(QDir(cartella).filePath(QStringLiteral(".Vildaro-creazione.lock"))))
        , m_file(m_percorso, Os::File::Modo::Blocco, 0600)
    {
        // Only this user's own file locks anything: a FIFO or another user's file in its place
        // is a lock that cannot be taken, not one that someone holds.
        const Os::Voce st = m_file.aperto() ? m_file.stato() : Os::Voce {};
        m_usabile = st.tipo == Os::Tipo::File && st.mia;
        if (!m_usabile || !m_file.bloccaSubito())
            m_file.chiudi();
    }
    ~BloccoCreazione()
    {
        if (m_file.aperto()) {
            Os::togli(m_percorso);
            m_file.chiudi();
        }
    }
    BloccoCreazione(const BloccoCreazione&) = delete;
    BloccoCreazione& operator=(const BloccoCreazione&) = delete;
    bool preso() const { return m_file.aperto(); }
    // False when the lock file could not be opened as this user's own file at all.
    bool usabile() const { return m_usabile; }

private:
    Os::Percorso m_percorso;
    Os::File m_file;
    bool m_usabile = false;
};

// Where create builds the new database before it takes its place.
QString percorsoProvvisorio(const QString& cartella)
{
    return QDir(cartella).filePath(QStringLiteral(".Vildaro-creazione.dat"));
}

// What a killed create leaves behind: its database under construction (also
// under the random names of earlier versions) and a key file not yet renamed.
QStringList avanzi(const QString& cartella)
{
    const QDir dir(cartella);
    QStringList trovati;
    const QStringList nomi = dir.entryList(
        { QStringLiteral(".Vildaro-creazione.dat*"), QStringLiteral(".Vildaro-??????.tmp*"),
            QStringLiteral(".Vildaro.key-??????") },
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nome : nomi)
        trovati.append(dir.filePath(nome));
    return trovati;
}

bool eUnCompagno(const QString& avanzo)
{
    return avanzo.endsWith(QStringLiteral("-wal")) || avanzo.endsWith(QStringLiteral("-shm"))
        || avanzo.endsWith(QStringLiteral("-journal"));
}

// The leftovers go, and with them the secret store entry that a killed run stored for its
// database under construction: nothing else has that database's salt.
void togliAvanzi(const QString& cartella)
{
    for (const QString& avanzo : avanzi(cartella)) {
        if (!eUnCompagno(avanzo) && !avanzo.contains(QStringLiteral(".Vildaro.key-"))) {
            const QByteArray sale = Store::saleDelFile(avanzo);
            if (!sale.isEmpty())
                Store::saltaSeFallisce([&] { Store::togliVoceDelSale(sale); });
        }
        QFile::remove(avanzo);
    }
}

// Whether the stored setting is the one a killed create wrote: it opens
// that run's leftover database, which nothing else was ever keyed with.
bool lasciataDaCreazioneInterrotta(const QString& cartella, const QString& percorsoDb)
{
    QString password;
    if (!Store::saltaSeFallisce([&] { password = Store::leggiPassword(percorsoDb); }))
        return false;
    for (const QString& avanzo : avanzi(cartella)) {
        if (eUnCompagno(avanzo) || avanzo.contains(QStringLiteral(".Vildaro.key-")))
            continue;
        if (Store::saltaSeFallisce([&] {
                Store::Database db = Store::OpenDatabase(
                    avanzo, false, false, Store::stringaDiConnessione(password));
                db.Close();
            }))
            return true;
    }
    return false;
}

QString descriviImpostazioni(const QString& percorsoDb, const Store::ImpostazioniEsistenti& e)
{
    QStringList dove;
    if (e.fileChiave)
        dove.append(QStringLiteral("nel file %1")
                        .arg(Base::virgolette(Store::percorsoFileChiave(percorsoDb))));
    if (e.portachiavi)
        dove.append(Store::Portachiavi::nelNome()
            + QStringLiteral(" (%1)").arg(
                Store::Portachiavi::descriviVoce(QString::fromLatin1(Store::servizioPortachiavi),
                    Store::vocePortachiavi(percorsoDb))));
    return dove.join(QStringLiteral(" e "));
}

QString rifiutoImpostazioneEsistente(
    const QString& percorsoDb, const Store::ImpostazioniEsistenti& e)
{
    return QStringLiteral(
        "Il database %1 non c'è, ma una sua password è già impostata %2: forse il "
        "database è stato spostato o non è ancora stato ricopiato. Nulla è stato "
        "cambiato. Se il database c'è altrove, rimetterlo al suo posto. Per crearne "
        "uno nuovo con una nuova password usare «VildaroDb create --replace-password "
        "%3»: i database creati con la vecchia password, e ogni loro copia, non si "
        "potranno più aprire.")
        .arg(Base::virgolette(percorsoDb), descriviImpostazioni(percorsoDb, e),
            Store::cartellaPerIlComando(percorsoDb));
}

// Opens the file as the program does: both tables and the settings row.
struct Contenuto {
    int impegni = 0;
    QVariant elimina, giorni, startup;
};

// A log left by an interrupted run that this open folded into the file: the tool that did it
// says so, with where the copies are, as the program's window would.
void diciRecupero(const Store::Database& db, const QString& percorsoDb)
{
    QString avviso = db.prendiAvvisoDiRecupero();
    if (avviso.isEmpty())
        return;
    // The program's next window says it as well, over what it shows.
    Store::lasciaAvvisoDiRecupero(percorsoDb, avviso);
    scrivi(true,
        QStringLiteral("Vildaro: ") + avviso.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

Contenuto apri(const QString& percorsoDb, const QString& password)
{
    Store::Database db
        = Store::OpenDatabase(percorsoDb, false, false, Store::stringaDiConnessione(password));
    diciRecupero(db, percorsoDb);
    const Store::Recordset impegni = db.OpenRecordset(Store::Tabella::Impegni);
    Store::Recordset config = db.OpenRecordset(Store::Tabella::Config);
    impegni.richiediCampi(Store::campiImpegni);
    config.richiediCampi(Store::campiConfig);
    config.MoveFirst();
    Contenuto c;
    c.impegni = impegni.RecordCount();
    c.elimina = config.Value(Store::Campo::Elimina);
    c.giorni = config.Value(Store::Campo::giorni);
    c.startup = config.Value(Store::Campo::Startup);
    db.Close();
    return c;
}

// Opens the database of `cartella` with the stored setting, as the program
// does; nullopt (and the reason on standard error) when there is none.
std::optional<Contenuto> apriConImpostazione(const QString& cartella, DovePassword& da)
{
    const QString percorsoDb = Store::percorsoDatabase(cartella);
    if (!Base::esisteVoce(percorsoDb)) {
        scrivi(
            true, QStringLiteral("Il database %1 non esiste.").arg(Base::virgolette(percorsoDb)));
        return std::nullopt;
    }
    return apri(percorsoDb, Store::leggiPassword(percorsoDb, &da));
}

// Restores the terminal's echo however the reading ends.
class SenzaEco {
public:
    SenzaEco() = default;
    ~SenzaEco()
    {
        // The typed line end was not shown either.
        if (m_eco.attivo())
            std::fputs("\n", stderr);
    }
    SenzaEco(const SenzaEco&) = delete;
    SenzaEco& operator=(const SenzaEco&) = delete;

private:
    Os::SenzaEco m_eco;
};

constexpr qsizetype rigaMassima = 4096;

// The first line of standard input, without its line end. Empty when there
// is none or it is not UTF-8 text; the reason goes to `motivo`.
QString leggiPrimaRiga(QString& motivo)
{
    const bool terminale = Os::ingressoDaTerminale();
    if (terminale)
        std::fputs("Chiave di recupero o password del database (non viene mostrata): ", stderr);
#ifdef Q_OS_WIN
    // A console's bytes would come in its code page (850 in an Italian cmd): its own text, read
    // as such, has every letter that was typed.
    if (terminale) {
        std::optional<std::wstring> dalConsole;
        {
            SenzaEco eco;
            dalConsole = Os::rigaDalConsole(rigaMassima);
        }
        if (!dalConsole) {
            motivo = QStringLiteral("la riga digitata è troppo lunga o non si può leggere");
            return {};
        }
        QString password = QString::fromStdWString(*dalConsole);
        Os::cancellaMemoria(dalConsole->data(), dalConsole->size() * sizeof(wchar_t));
        if (password.isEmpty())
            motivo = QStringLiteral("non è stata digitata una password");
        return password;
    }
#endif
    Store::ByteRiservati letta;
    QByteArray& riga = letta.dati();
    riga.reserve(rigaMassima + 1);
    {
        SenzaEco eco;
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
            if (riga.size() >= rigaMassima) {
                motivo = QStringLiteral("la prima riga dello standard input è troppo lunga");
                return {};
            }
            riga.append(static_cast<char>(c));
        }
    }
    if (riga.endsWith('\r'))
        riga.chop(1);
    if (riga.isEmpty()) {
        motivo = QStringLiteral("lo standard input non contiene una password");
        return {};
    }
    // Typed on a terminal, the bytes are in the locale's encoding; piped in, they stay as they
    // are, UTF-8.
    Store::ByteRiservati daDecodificare;
    if (terminale) {
        std::string byte = riga.toStdString();
        std::optional<std::string> testo = Os::testoDelTerminale(byte);
        Os::cancellaMemoria(byte.data(), byte.size());
        if (!testo) {
            motivo = QStringLiteral("la password digitata non è testo nella codifica del "
                                    "terminale");
            return {};
        }
        daDecodificare.dati() = QByteArray::fromStdString(*testo);
        Os::cancellaMemoria(testo->data(), testo->size());
    } else {
        daDecodificare.dati() = riga;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString password = utf8(daDecodificare.dati());
    if (utf8.hasError()) {
        motivo = QStringLiteral("la password sullo standard input non è testo UTF-8");
        return {};
    }
    return password;
}

} // namespace

void scrivi(bool errore, const QString& testo)
{
    const QByteArray utf8 = (testo + u'\n').toUtf8();
    Os::scriviTesto(errore, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

int crea(const QString& cartella, bool sostituisciPassword)
{
    const QString percorsoDb = Store::percorsoDatabase(cartella);
    if (!cartellaUsabile(cartella))
        return 1;
    // One creation at a time in a folder: a second one would clean up the
    // first one's files as leftovers.
    const BloccoCreazione blocco(cartella);
    if (!blocco.usabile()) {
        scrivi(true,
            QStringLiteral("Il file %1, che impedisce a due creazioni del database di "
                           "svolgersi insieme, non si può usare (non è un file di questo utente "
                           "o non si può aprire): toglierlo e ripetere il comando. Nulla è stato "
                           "cambiato.")
                .arg(Base::virgolette(
                    QDir(cartella).filePath(QStringLiteral(".Vildaro-creazione.lock")))));
        return 1;
    }
    if (!blocco.preso()) {
        scrivi(true,
            QStringLiteral("Nella cartella %1 è già in corso un'altra creazione del database.")
                .arg(Base::virgolette(cartella)));
        return 1;
    }
    if (Base::esisteVoce(percorsoDb)) {
        scrivi(true,
            QStringLiteral("Il database %1 esiste già e non viene toccato. Per "
                           "consegnarlo a questa installazione usare «VildaroDb "
                           "set-password %2».")
                .arg(Base::virgolette(percorsoDb), Store::cartellaPerIlComando(percorsoDb)));
        return 1;
    }

    const QString provvisorio = percorsoProvvisorio(cartella);
    const Store::ImpostazioniEsistenti esistenti = Store::cercaImpostazioni(percorsoDb);
    if (esistenti.almenoUna()) {
        if (lasciataDaCreazioneInterrotta(cartella, percorsoDb)) {
            // The setting of a run that died before its database was in
            // place: nothing can open with it but that run's leftover.
            Store::togliPassword(percorsoDb);
        } else if (!sostituisciPassword) {
            scrivi(true, rifiutoImpostazioneEsistente(percorsoDb, esistenti));
            return 1;
        } else {
            scrivi(true,
                QStringLiteral("Attenzione: la password impostata %1 viene sostituita. I "
                               "database creati con la vecchia password, e ogni loro copia, "
                               "non si potranno più aprire.")
                    .arg(descriviImpostazioni(percorsoDb, esistenti)));
        }
    }
    togliAvanzi(cartella);

    // The database is whole and on disk before its setting is stored, and
    // takes its place only after: a run killed at any moment leaves either
    // no database or one that its setting opens.
    QString password = Store::generaPassword();
    const auto cancellaPassword = qScopeGuard([&password] { Store::cancella(password); });
    Store::costruisciDatabase(provvisorio, password);
    const QString fileChiave = Store::percorsoFileChiave(percorsoDb);
    const bool fileChiavePrima = Base::esisteVoce(fileChiave);
    Store::PasswordSalvata salvata;
    try {
        salvata = Store::salvaPassword(percorsoDb, password, provvisorio);
    } catch (const Store::ErroreDiArchivio&) {
        Store::togliFileDatabase(provvisorio);
        throw;
    }
    try {
        Store::mettiAlSuoPosto(provvisorio, percorsoDb);
    } catch (const Store::ErroreDiArchivio& e) {
        // An entry named by the database that is not going to be: nothing else opens with it.
        const QByteArray sale = Store::saleDelFile(provvisorio);
        Store::togliFileDatabase(provvisorio);
        QString resto;
        if (salvata.dove == DovePassword::Portachiavi && !sale.isEmpty()
            && salvata.voce == Store::voceDelSale(sale)) {
            if (Store::saltaSeFallisce([&] { Store::togliVoceDelSale(sale); }))
                resto = QStringLiteral(" La password appena salvata è stata tolta.");
        } else if (!esistenti.almenoUna()
            || (salvata.dove == DovePassword::FileChiave && !fileChiavePrima)) {
            if (Store::saltaSeFallisce([&] { Store::togliPassword(percorsoDb); }))
                resto = QStringLiteral(" La password appena salvata è stata tolta.");
        }
        scrivi(true, e.messaggio() + resto);
        return 1;
    }

    // The replaced setting of the secret store, named by the path, would make the next create
    // here refuse again for a password that opens nothing.
    if (sostituisciPassword && esistenti.portachiavi && salvata.dove == DovePassword::Portachiavi
        && salvata.voce != Store::vocePortachiavi(percorsoDb))
        Store::saltaSeFallisce([&] { Store::togliVoceDelPercorso(percorsoDb); });
    scrivi(false,
        QStringLiteral("Password generata e salvata %1.").arg(doveSalvata(percorsoDb, salvata)));
    scrivi(false,
        QStringLiteral("Database creato: %1 (tabelle Impegni e Config, impostazioni "
                       "Elimina 0, giorni 1, Startup 0).")
            .arg(virgolette(percorsoDb)));
    mostraChiaveDiRecupero(percorsoDb, password);
    return 0;
}

int impostaPassword(const QString& cartella)
{
    const QString percorsoDb = Store::percorsoDatabase(cartella);
    if (!QFileInfo(percorsoDb).isFile()) {
        scrivi(true,
            QStringLiteral("Il database %1 non esiste: per crearne uno usare "
                           "«VildaroDb create %2».")
                .arg(Base::virgolette(percorsoDb), Store::cartellaPerIlComando(percorsoDb)));
        return 1;
    }
    QString motivo;
    QString password = leggiPrimaRiga(motivo);
    if (password.isEmpty()) {
        scrivi(true,
            QStringLiteral("Nessuna password impostata per il database %1: %2.")
                .arg(Base::virgolette(percorsoDb), motivo));
        return 1;
    }
    // The recovery key may come as it was shown, in groups parted by blanks: a password with
    // blanks of its own is tried first as typed.
    QString senzaSpazi = password;
    senzaSpazi.remove(u' ');
    const auto cancella = qScopeGuard([&] {
        Store::cancella(password);
        Store::cancella(senzaSpazi);
    });
    QString valida = password;
    try {
        apri(percorsoDb, password);
    } catch (const Store::ErroreDiArchivio& e) {
        bool aperto = false;
        if (senzaSpazi != password && !senzaSpazi.isEmpty())
            aperto = Store::saltaSeFallisce([&] { apri(percorsoDb, senzaSpazi); });
        if (!aperto) {
            scrivi(true,
                QStringLiteral("La password non apre il database: nessuna password "
                               "impostata. %1")
                    .arg(e.messaggio()));
            return 1;
        }
        valida = senzaSpazi;
    }
    const Store::PasswordSalvata salvata = Store::salvaPassword(percorsoDb, valida);
    Store::cancella(valida);
    scrivi(false,
        QStringLiteral("La password apre il database %1 ed è stata salvata %2.")
            .arg(Base::virgolette(percorsoDb), doveSalvata(percorsoDb, salvata)));
    return 0;
}

int controlla(const QString& cartella)
{
    const QString percorsoDb = Store::percorsoDatabase(cartella);
    DovePassword da = DovePassword::Portachiavi;
    const auto aperto = apriConImpostazione(cartella, da);
    if (!aperto)
        return 1;
    const Contenuto& c = *aperto;
    const QString origine = da == DovePassword::FileChiave
        ? QStringLiteral("del file %1").arg(Base::virgolette(Store::percorsoFileChiave(percorsoDb)))
        : Store::Portachiavi::delNome();
    const auto testo
        = [](const QVariant& v) { return v.isNull() ? QStringLiteral("vuoto") : v.toString(); };
    scrivi(false,
        QStringLiteral("Database %1 aperto con la password %2: %3 impegni; "
                       "impostazioni Elimina %4, giorni %5, Startup %6.")
            .arg(Base::virgolette(percorsoDb), origine, QString::number(c.impegni),
                testo(c.elimina), testo(c.giorni), testo(c.startup)));
    return 0;
}

int conta(const QString& cartella)
{
    DovePassword da = DovePassword::Portachiavi;
    const auto aperto = apriConImpostazione(cartella, da);
    if (!aperto)
        return 1;
    scrivi(false, QString::number(aperto->impegni));
    return 0;
}

namespace {

// The stored password of the database of `cartella`, which must be there; nullopt (and the
// reason on standard error) when it is not.
std::optional<QString> passwordDelDatabase(const QString& percorsoDb)
{
    if (!esisteVoce(percorsoDb)) {
        scrivi(true, QStringLiteral("Il database %1 non esiste.").arg(virgolette(percorsoDb)));
        return std::nullopt;
    }
    return Store::leggiPassword(percorsoDb);
}

} // namespace

int mostraChiave(const QString& cartella)
{
    const QString percorsoDb = Store::percorsoDatabase(cartella);
    std::optional<QString> password = passwordDelDatabase(percorsoDb);
    if (!password)
        return 1;
    const auto cancella = qScopeGuard([&password] { Store::cancella(*password); });
    // Only a password that opens the file is its key.
    apri(percorsoDb, *password);
    mostraChiaveDiRecupero(percorsoDb, *password);
    return 0;
}

int copiaDiSicurezza(const QString& cartella, const QString& file)
{
    const QString percorsoDb = Store::percorsoDatabase(cartella);
    std::optional<QString> letta = passwordDelDatabase(percorsoDb);
    if (!letta)
        return 1;
    QString& password = *letta;
    const auto cancella = qScopeGuard([&password] { Store::cancella(password); });
    const Store::Database db
        = Store::OpenDatabase(percorsoDb, false, false, Store::stringaDiConnessione(password));
    diciRecupero(db, percorsoDb);
    db.copiaIn(file, password);
    const QString dove = QFileInfo(file).absoluteFilePath();
    scrivi(false,
        QStringLiteral("Copia del database %1 scritta in %2. La apre la stessa chiave di "
                       "recupero: per usarla su un altro computer, metterla come %3 in una "
                       "cartella e dare «VildaroDb set-password CARTELLA»; per tornare a "
                       "questa copia qui, a programma chiuso, metterla al posto di %1.")
            .arg(virgolette(percorsoDb), virgolette(QDir::toNativeSeparators(dove)),
                virgolette(QString::fromLatin1(Store::nomeFileDatabase))));
    return 0;
}

} // namespace VildaroDb
