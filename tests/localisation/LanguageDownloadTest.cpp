// Language files fetched from the maker's server (a loopback server here): the list into the
// download window, the chosen file into the languages folder with CR LF line ends, failures
// shown as "Download Error", names that could leave the languages folder refused.

#include "localisation/LocalisationForms.h"
#include "online/WebAccess.h"
#include "tests/localisation/LanguageFixture.h"
#include "tests/support/LoopbackHttp.h"

#include <QComboBox>
#include <QDirIterator>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace q7test;

namespace {

const QByteArray kFolder = "/doneANSI/Programms/Q7/";

class LanguageDownload : public LanguageFixture {
protected:
    void SetUp() override
    {
        LanguageFixture::SetUp();
        writeFile(languagesDir() + "default.lang", "[settings]\r\nname=English\r\n[language]\r\nA=Alpha\r\n");
        createForms();
        showMainWindow();
        plat::IniFile(optionsPath()).writeString("Online", "WebServer", server.url("q7"));
        LoadOnlineConfig(optionsPath());
        editor = FormMain.get();
        ASSERT_TRUE(editor);
    }
    QStringList offered() const
    {
        QStringList out;
        for (int i = 0; i < FormSelect->List->count(); ++i)
            out << FormSelect->List->item(i)->text();
        return out;
    }
    void choose(const QString &name)
    {
        const QList<QListWidgetItem *> items = FormSelect->List->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        FormSelect->List->setCurrentItem(items.first());
    }
    QStringList editorList() const
    {
        QStringList out;
        for (int i = 0; i < editor->Languages->count(); ++i)
            out << editor->Languages->itemText(i);
        return out;
    }
    // Every file below the profile, so that a file written outside the languages folder shows.
    QStringList filesOutsideLanguages() const
    {
        QStringList out;
        QDirIterator it(profile.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = QFileInfo(it.next()).canonicalFilePath();
            if (f.endsWith(".lang") && !f.startsWith(QFileInfo(languagesDir()).canonicalFilePath()))
                out << f;
        }
        return out;
    }

    LoopbackHttp server;
    TFormMain *editor = nullptr;
};

} // namespace

TEST_F(LanguageDownload, TheChosenFileArrivesInTheLanguagesFolderAndTheEditorListsItOnce)
{
    // Every line of the list is an entry, an empty one included; names with a path are left out.
    server.route(kFolder, Answer{200, "Deutsch\r\n\r\n../evil\nsub/dir\rpt.BR\n..\\up\nC:x\n"});
    ASSERT_TRUE(editor->FetchDownloadList());
    EXPECT_EQ(offered(), (QStringList{"Deutsch", "", "pt.BR"}));
    EXPECT_EQ(server.requests.last().headers.value("accept"), "text/html, */*");
    EXPECT_EQ(server.requests.last().headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // Ok without a chosen entry does nothing.
    const qsizetype before = server.requests.size();
    FormSelect->List->setCurrentRow(-1);
    FormSelect->OkButtonClick();
    EXPECT_EQ(server.requests.size(), before);

    // Lines ended by LF, CR or CR LF are stored ended by CR LF, the bytes of the texts as sent.
    server.route(kFolder + "Deutsch.lang", Answer{200, "[settings]\nname=Deutsch\r[language]\r\nA=Gr\xfc\xdf" "e"});
    choose("Deutsch");
    FormSelect->setResult(0);
    FormSelect->OkButtonClick();
    EXPECT_EQ(readFile(languagesDir() + "Deutsch.lang"), "[settings]\r\nname=Deutsch\r\n[language]\r\nA=Gr\xfc\xdf" "e\r\n");
    EXPECT_EQ(dialogs.messages(), QStringList{"The language file is loaded from a server"});
    EXPECT_EQ(FormSelect->result(), QDialog::Accepted);
    EXPECT_EQ(editorList(), (QStringList{"English", "Deutsch", "Russian"})) << "the shipped files and the new one";

    // A name with dots keeps them; a file that exists already is replaced.
    server.route(kFolder + "pt.BR.lang", Answer{200, "[settings]\nname=Portugu\xeas\n"});
    choose("pt.BR");
    FormSelect->OkButtonClick();
    server.route(kFolder + "pt.BR.lang", Answer{200, "[settings]\nname=Brasil\n"});
    FormSelect->OkButtonClick();
    EXPECT_EQ(readFile(languagesDir() + "pt.BR.lang"), "[settings]\r\nname=Brasil\r\n");
    EXPECT_EQ(server.paths().last(), kFolder + "pt.BR.lang");
    EXPECT_EQ(editorList(), (QStringList{"English", "Deutsch", "Brasil", "Russian"}));
    EXPECT_TRUE(filesOutsideLanguages().isEmpty()) << filesOutsideLanguages().join(", ").toStdString();
}

TEST_F(LanguageDownload, AnswersLargerThanTheirFilesAreRefusedAndNothingIsStored)
{
    auto refused = [](qint64 limit, const QString &what) {
        return QStringLiteral("The server sent more than %1 KB for %2: it was refused.").arg(limit / 1024).arg(what);
    };
    // A list longer than any list of names, its length announced or not.
    for (const bool announced : {true, false}) {
        server.route(kFolder, Answer{200, QByteArray(kLanguageListLimit + 1, 'a'), "text/plain", announced});
        EXPECT_FALSE(editor->FetchDownloadList()) << announced;
        EXPECT_EQ(dialogs.messages().last(), refused(kLanguageListLimit, LanguageListUrl().toString())) << announced;
    }

    // A language file larger than the loader reads, as sent or once its lines end in CR LF,
    // leaves the local file as it was; one that fits arrives.
    writeFile(languagesDir() + "Deutsch.lang", "[settings]\r\nname=Deutsch\r\n");
    server.route(kFolder, Answer{200, "Deutsch\n"});
    ASSERT_TRUE(editor->FetchDownloadList());
    choose("Deutsch");
    const qint64 limit = plat::IniFile::kMaxFileBytes;
    const QByteArray head = "[settings]\r\nname=Gro\xdf\r\n";
    struct Case {
        QByteArray body;
        bool announced, stored;
    };
    const Case cases[] = {
        {head + QByteArray(limit + 1 - head.size(), ';'), true, false},
        {head + QByteArray(limit + 1 - head.size(), ';'), false, false},
        {QByteArray(limit / 2 + 1, '\n'), true, false},
        {head + QByteArray(limit - head.size() - 2, ';') + "\r\n", true, true},
    };
    for (const Case &c : cases) {
        const QByteArray before = readFile(languagesDir() + "Deutsch.lang");
        const qsizetype messages = dialogs.messages().size();
        server.route(kFolder + "Deutsch.lang", Answer{200, c.body, "text/plain", c.announced});
        FormSelect->OkButtonClick();
        ASSERT_EQ(dialogs.messages().size(), messages + 1) << c.body.size();
        if (c.stored) {
            EXPECT_EQ(readFile(languagesDir() + "Deutsch.lang"), c.body) << c.body.size();
        } else {
            EXPECT_EQ(dialogs.messages().last(), refused(limit, "Deutsch.lang")) << c.body.size();
            EXPECT_EQ(readFile(languagesDir() + "Deutsch.lang"), before) << c.body.size();
        }
    }
}

TEST_F(LanguageDownload, FailuresShowDownloadErrorAndHostileNamesNeverReachTheServerOrTheDisk)
{
    // No list: the download window stays empty and is not offered.
    server.route(kFolder, Answer{404, "gone"});
    EXPECT_FALSE(editor->FetchDownloadList());
    EXPECT_EQ(dialogs.messages(), QStringList{"Download Error"});

    // A file the server does not give leaves the local file as it was and the window open.
    writeFile(languagesDir() + "Deutsch.lang", "[settings]\r\nname=Deutsch\r\n");
    server.route(kFolder, Answer{200, "Deutsch\n"});
    ASSERT_TRUE(editor->FetchDownloadList());
    server.route(kFolder + "Deutsch.lang", Answer{500, "broken"});
    choose("Deutsch");
    FormSelect->setResult(0);
    FormSelect->OkButtonClick();
    EXPECT_EQ(readFile(languagesDir() + "Deutsch.lang"), "[settings]\r\nname=Deutsch\r\n");
    EXPECT_EQ(FormSelect->result(), 0);
    EXPECT_EQ(dialogs.messages().last(), "Download Error");

    // A file that cannot be written (a folder stands in its place) is said with its reason.
    ASSERT_TRUE(QDir().mkpath(languagesDir() + "Polski.lang"));
    server.route(kFolder + "Polski.lang", Answer{200, "[settings]\nname=Polski\n"});
    FormSelect->List->clear();
    FormSelect->List->addItem(QStringLiteral("Polski"));
    FormSelect->List->setCurrentRow(0);
    FormSelect->OkButtonClick();
    EXPECT_EQ(FormSelect->result(), 0);
    EXPECT_TRUE(dialogs.messages().last().contains("Polski.lang")) << dialogs.messages().last().toStdString();
    EXPECT_NE(dialogs.messages().last(), "Download Error");
    EXPECT_TRUE(QFileInfo(languagesDir() + "Polski.lang").isDir());
    ASSERT_TRUE(QDir(languagesDir() + "Polski.lang").removeRecursively());

    // Names that could leave the languages folder, however they got into the list.
    const qsizetype requestsBefore = server.requests.size();
    for (const char *name : {"../evil", "..", "sub/evil", "..\\evil", "/tmp/evil", "C:evil", "", ".hidden"}) {
        SCOPED_TRACE(name);
        const qsizetype messagesBefore = dialogs.messages().size();
        server.route(kFolder + name + ".lang", Answer{200, "[settings]\nname=Evil\n"});
        FormSelect->List->clear();
        FormSelect->List->addItem(QString::fromLatin1(name));
        FormSelect->List->setCurrentRow(0);
        FormSelect->OkButtonClick();
        EXPECT_EQ(dialogs.messages().size(), messagesBefore + 1);
        EXPECT_EQ(dialogs.messages().last(), "Download Error");
    }
    EXPECT_EQ(server.requests.size(), requestsBefore);
    EXPECT_TRUE(filesOutsideLanguages().isEmpty()) << filesOutsideLanguages().join(", ").toStdString();
    EXPECT_EQ(QDir(languagesDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase), (QStringList{"default.lang", "Deutsch.lang", "Russian.lang"}));
}
