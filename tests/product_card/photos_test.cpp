/*
 * Runs the create form's photo rules and its bloc against real image files, a real database file
 * and a fake upload server. The rule tests write files to disk and call the check and thumbnail
 * functions directly. The controller tests feed events to a CreateProductBloc, let the event loop
 * run and then read the bloc's state, the refusal messages and the requests the server saw. Picks
 * and uploads finish asynchronously, so those tests wait on a condition, while events that need no
 * file or network get one turn of the loop. Server routes and hangs have to be set before the pick
 * that starts the upload.
 */
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "features/product_card/domain/photo_rules.h"
#include "features/product_card/presentation/create/create_product_bloc.h"
#include "product_card_fixture.h"

namespace marvo::test::photos_test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

// A real image file of the given size and kind ("PNG", "JPG", "BMP") written by Qt's encoders.
QString imageFile(CardFixture& f, const QString& name, QSize size = {40, 30}, const char* kind = "PNG") {
    // The name and the encoder are chosen apart, so a file can lie about its content:
    // "png-inside.jpg" with the default kind holds PNG bytes. A failed save is recorded with
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    const QString path = f.t.folders.documents() + QLatin1Char('/') + name;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, kind)) << path.toStdString();
    return path;
}

// A picture with detail in it (its coded data then fills most of the file), of the given kind.
QString patternedFile(CardFixture& f, const QString& name, QSize size, const char* kind) {
    const QString path = f.t.folders.documents() + QLatin1Char('/') + name;
    QImage image(size, QImage::Format_RGB32);
    // The colours change from pixel to pixel so that the encoders cannot shrink the picture to
    // almost nothing. Multiplication binds before ^, so pixel (1, 1) gets red 7 ^ 3 = 4, green 2
    // and blue 1. qRgb keeps the low eight bits, so a green of 698 at (399, 299) becomes 186.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x * 7 ^ y * 3, x + y, (x * y) & 255));
    EXPECT_TRUE(image.save(path, kind)) << path.toStdString();
    return path;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Writes the bytes as given, without text mode, so "\r\n" in a PNG signature is not translated.
// The file is flushed and closed when the function returns, before a caller can use the path.
QString textFile(CardFixture& f, const QString& name, const QByteArray& content) {
    const QString path = f.t.folders.documents() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// The upload service of the fake back office: the n-th upload gets "f<n>.<ext>" unless `named`
// says it names no file.
void serveUploads(CardFixture& f, std::function<bool(int)> named = [](int) { return true; }) {
    // The route handler outlives this function, so the counter is shared and not a local. A number
    // is spent even when `named` says no: with n != 2, three uploads are answered f1.png, an empty
    // name and f3.png.
    auto count = std::make_shared<int>(0);
    f.api.server.route("POST", s("/v1/upload"), [count, named](const SeenRequest&) {
        const int n = ++*count;
        if (!named(n)) return FakeReply::json({{"filename", ""}});
        return FakeReply::json({{"filename", "f" + std::to_string(n) + ".png"}, {"file_url", "https://files/f" + std::to_string(n) + ".png"}});
    });
}

// The file name each upload carried, in the order the server saw them.
std::vector<QString> uploadedNames(CardFixture& f) {
    std::vector<QString> names;
    for (const auto& r : f.api.server.requests(s("/v1/upload"))) {
        // The marker filename=" is 10 characters long, so the name starts at at + 10 and runs to
        // the next quote. For "A.jpg" the closing quote is at at + 15, which gives a length of 5.
        // A body without the marker adds a null string, so the list keeps one entry per request.
        const int at = static_cast<int>(r.body.indexOf("filename=\""));
        const int end = static_cast<int>(r.body.indexOf('"', at + 10));
        names.push_back(at < 0 ? QString() : QString::fromUtf8(r.body.mid(at + 10, end - at - 10)));
    }
    return names;
}

// An open create form without its window: the fixture, a bloc on shop S1 and the refusal messages
// it sent. The fixture is declared first and so destroyed last, because the bloc uses the
// repository inside it. The effect listener captures this, so the object must stay where it was
// built.
struct PhotoController {
    CardFixture f;
    std::shared_ptr<CreateProductBloc> bloc;
    std::vector<QString> refusals;
    Subscription effects;

    explicit PhotoController(bool online = true, int receiveTimeoutMs = 5000) : f(receiveTimeoutMs) {
        // The connection is stored before the bloc exists, so the bloc never runs with the
        // opposite setting.
        runSync(f.storage->setInternetConnection(online));
        // The fixture's unique_ptr owns the repository. The empty deleter lets the bloc hold a
        // shared_ptr to it without deleting it a second time.
        bloc = std::make_shared<CreateProductBloc>(std::shared_ptr<ProductCardRepository>(f.repo.get(), [](auto*) {}), s("S1"));
        // Keeps refusals alone, in order of arrival, so refusals.back() is the latest one; other
        // effects are dropped.
        effects = bloc->listenEffects([this](const CreateProductEffect& e) {
            if (const auto* refused = std::get_if<ProductRefusedEffect>(&e)) refusals.push_back(refused->message);
        });
    }
    [[nodiscard]] const std::vector<ProductPhotoEntity>& photos() const { return bloc->state().photos; }
    [[nodiscard]] std::vector<QString> ids() const {
        std::vector<QString> out;
        for (const auto& p : photos()) out.push_back(p.id);
        return out;
    }
    // Also true for an empty list and for photos that are pendingUpload. A wait that follows a
    // pick therefore checks the number of photos too, or it would end before the first one
    // arrived.
    [[nodiscard]] bool settled() const {
        return std::none_of(photos().begin(), photos().end(), [](const auto& p) { return p.status == ProductPhotoStatus::uploading; });
    }
    // Counts the flags instead of looking for the first, so a second main photo left behind by a
    // change shows up.
    [[nodiscard]] int mainCount() const {
        return static_cast<int>(std::count_if(photos().begin(), photos().end(), [](const auto& p) { return p.isMain; }));
    }
};

TEST(ProductCardPhotoRules, aFileIsTakenOnlyAsAWholeJpegOrPngOfItsOwnKindWithinTheLimits) {
    CardFixture f;
    const QString padded = imageFile(f, s("padded.png"));
    {
        // Append keeps the encoded picture at the front, which WriteOnly alone would truncate. The
        // file then grows to one byte over the limit, and the block closes it before the check
        // reads it.
        QFile file(padded);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_TRUE(file.resize(maxPhotoBytes + 1));  // a valid picture with 10 MB of tail
    }
    // These bytes are the source for the cut files below. A PNG's closing chunk takes 12 bytes, so
    // chopping 3 leaves it broken and chopping 12 removes it whole; a JPEG's end marker takes 2.
    // The uncut copies go through textFile as well, which shows that rewriting the bytes is not
    // what gets a file refused.
    const QByteArray png = bytesOf(patternedFile(f, s("detail.png"), {400, 300}, "PNG"));
    const QByteArray jpeg = bytesOf(patternedFile(f, s("detail.jpg"), {400, 300}, "JPG"));
    // The side limit is tried at its exact value and one pixel above, with a height of 2 to keep
    // the files small. Too many bytes and too many pixels give the same answer, tooLarge. A name
    // that does not match the content is notAnImage, even if the content is a good picture.
    const struct {
        const char* what;
        QString path;
        PhotoFileCheck expected;
    } cases[] = {
        {"a PNG", imageFile(f, s("tea.png")), PhotoFileCheck::accepted},
        {"a JPEG named .jpg", imageFile(f, s("tea.jpg"), {40, 30}, "JPG"), PhotoFileCheck::accepted},
        {"a JPEG named .JPEG in capitals", imageFile(f, s("tea.JPEG"), {40, 30}, "JPG"), PhotoFileCheck::accepted},
        {"a PNG at the largest side", imageFile(f, s("wide.png"), {maxPhotoSide, 2}), PhotoFileCheck::accepted},
        {"a PNG one pixel wider", imageFile(f, s("wider.png"), {maxPhotoSide + 1, 2}), PhotoFileCheck::tooLarge},
        {"a picture over the byte limit", padded, PhotoFileCheck::tooLarge},
        {"a PNG named .jpg", imageFile(f, s("png-inside.jpg")), PhotoFileCheck::notAnImage},
        {"a bitmap named .png", imageFile(f, s("bitmap.png"), {40, 30}, "BMP"), PhotoFileCheck::notAnImage},
        {"a real bitmap", imageFile(f, s("bitmap.bmp"), {40, 30}, "BMP"), PhotoFileCheck::notAnImage},
        {"text named .png", textFile(f, s("notes.png"), "not a picture"), PhotoFileCheck::notAnImage},
        {"a PNG signature and nothing more", textFile(f, s("cut.png"), "\x89PNG\r\n\x1a\n"), PhotoFileCheck::notAnImage},
        {"a PNG with detail", textFile(f, s("whole.png"), png), PhotoFileCheck::accepted},
        {"a PNG cut in its pixels", textFile(f, s("half.png"), png.left(png.size() / 2)), PhotoFileCheck::notAnImage},
        {"a PNG cut in its closing chunk", textFile(f, s("end.png"), png.chopped(3)), PhotoFileCheck::notAnImage},
        {"a PNG without its closing chunk", textFile(f, s("no-end.png"), png.chopped(12)), PhotoFileCheck::notAnImage},
        {"a JPEG with detail", textFile(f, s("whole.jpg"), jpeg), PhotoFileCheck::accepted},
        {"a JPEG cut in its pixels", textFile(f, s("half.jpg"), jpeg.left(jpeg.size() / 2)), PhotoFileCheck::notAnImage},
        {"a JPEG without its end marker", textFile(f, s("no-end.jpg"), jpeg.chopped(2)), PhotoFileCheck::notAnImage},
        {"a JPEG with bytes after its end marker", textFile(f, s("tail.jpg"), jpeg + QByteArray(64, '\0')), PhotoFileCheck::accepted},
        {"a JPEG cut in its headers", textFile(f, s("head.jpg"), jpeg.left(100)), PhotoFileCheck::notAnImage},
        {"a file that is not there", f.t.folders.documents() + s("/gone.png"), PhotoFileCheck::unreadable},
        {"a folder", f.t.folders.documents(), PhotoFileCheck::unreadable},
    };
    for (const auto& c : cases) EXPECT_EQ(checkPhotoFile(c.path), c.expected) << c.what;
}

TEST(ProductCardPhotoRules, aThumbnailIsDecodedAtItsOwnWidthAndNothingForARefusedFile) {
    CardFixture f;
    // The height follows the width: 1100 x 550 is two to one, so a height of 110 goes with a width
    // of 220.
    EXPECT_EQ(readPhotoThumbnail(imageFile(f, s("big.png"), {1100, 550})).size(), QSize(photoThumbnailWidth, 110));
    EXPECT_EQ(readPhotoThumbnail(imageFile(f, s("small.png"), {50, 20})).size(), QSize(50, 20));  // never scaled up
    EXPECT_TRUE(readPhotoThumbnail(imageFile(f, s("huge.png"), {maxPhotoSide + 1, 2})).isNull());
    EXPECT_TRUE(readPhotoThumbnail(textFile(f, s("notes.png"), "text")).isNull());
    const QByteArray png = bytesOf(patternedFile(f, s("detail.png"), {400, 300}, "PNG"));
    // Half a PNG still has its size in the header, so a null image here means that no partly
    // decoded picture is handed out.
    EXPECT_TRUE(readPhotoThumbnail(textFile(f, s("half.png"), png.left(png.size() / 2))).isNull());
}

// The largest picture the limits allow, picked offline (nothing uploads): it comes in once its
// check has decoded it whole, and the window's thread goes on meanwhile (a timer on it fires
// between the pick and the photo's arrival).
TEST(CreateProductPhotos, theLargestPictureIsDecodedOffTheWindowsThread) {
    PhotoController c(false);
    const QString largest = imageFile(c.f, s("largest.png"), {maxPhotoSide, maxPhotoSide});
    int turns = 0;
    QTimer turn;
    // An interval of 0 fires on each pass of the event loop, so `turns` counts how often this
    // thread was free.
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start();
    c.bloc->add(CreateProductPhotosPicked{{largest}});
    // Read right after add() returns. It is -1 if the photo is already there and above 0 if the
    // loop ran inside add(), so the later comparison with 0 rules out both.
    const int turnsBeforeTheAnswer = c.photos().empty() ? turns : -1;
    ASSERT_TRUE(waitUntil([&] { return c.photos().size() == 1; }, 60000));
    // Copied as soon as the wait ends, so that turns after the photo's arrival are not counted.
    const int turnsUntilItCameIn = turns;
    turn.stop();
    EXPECT_EQ(turnsBeforeTheAnswer, 0) << "the photo came in within the pick: its check held the window's thread";
    EXPECT_GT(turnsUntilItCameIn, 0) << "the window's thread was held while the picture was decoded";
    EXPECT_TRUE(c.refusals.empty());
}

// Online: picked files come in name order (letter case aside), numbered on from one pick to the
// next, the first main; they upload one at a time in that order and settle by what the server
// answered. A file that is no picture is refused by name.
TEST(CreateProductPhotos, pickedFilesComeInNameOrderAndUploadOneByOne) {
    // The refusal is compared as English text further down, so the language is fixed first.
    Localization::initialize(s("en"));
    PhotoController c;
    serveUploads(c.f, [](int n) { return n != 2; });
    // Picked as b, A, notes, c; the three pictures are expected as A, b, c.
    c.bloc->add(CreateProductPhotosPicked{{imageFile(c.f, s("b.png")), imageFile(c.f, s("A.jpg"), {40, 30}, "JPG"),
                                           textFile(c.f, s("notes.png"), "text"), imageFile(c.f, s("c.JPG"), {40, 30}, "JPG")}});
    ASSERT_TRUE(waitUntil([&] { return c.photos().size() == 3 && c.settled(); }));
    EXPECT_EQ(c.ids(), (std::vector<QString>{s("photo_0"), s("photo_1"), s("photo_2")}));
    EXPECT_EQ(uploadedNames(c.f), (std::vector<QString>{s("A.jpg"), s("b.png"), s("c.JPG")}));
    EXPECT_TRUE(c.photos()[0].localPath.endsWith(s("/A.jpg")));
    EXPECT_TRUE(c.photos()[0].isMain);
    EXPECT_EQ(c.mainCount(), 1);
    EXPECT_EQ(c.photos()[0].status, ProductPhotoStatus::uploaded);
    // The first photo in the list carries the first name the server gave, which ties the upload
    // order to the list order.
    EXPECT_EQ(c.photos()[0].filename, s("f1.png"));
    EXPECT_EQ(c.photos()[0].fileUrl, s("https://files/f1.png"));
    EXPECT_EQ(c.photos()[1].status, ProductPhotoStatus::failed);  // the server named no file
    EXPECT_EQ(c.photos()[2].status, ProductPhotoStatus::uploaded);
    ASSERT_EQ(c.refusals.size(), 1u);
    EXPECT_EQ(c.refusals[0], s("Not a JPG or PNG image: notes.png"));

    c.bloc->add(CreateProductPhotosPicked{{imageFile(c.f, s("d.png"))}});
    ASSERT_TRUE(waitUntil([&] { return c.photos().size() == 4 && c.settled(); }));
    // The refused notes.png used up no number: after photo_0 to photo_2 the next photo is photo_3.
    EXPECT_EQ(c.photos()[3].id, s("photo_3"));
    EXPECT_FALSE(c.photos()[3].isMain);  // the list had its main photo
}

TEST(CreateProductPhotos, removingMovingAndChoosingKeepOneMainPhoto) {
    PhotoController c(false);  // offline: nothing uploads, every photo waits for the card
    QStringList four;
    for (const char* name : {"p0.png", "p1.png", "p2.png", "p3.png"}) four << imageFile(c.f, s(name));
    c.bloc->add(CreateProductPhotosPicked{four});
    ASSERT_TRUE(waitUntil([&] { return c.photos().size() == 4; }));
    for (const auto& p : c.photos()) EXPECT_EQ(p.status, ProductPhotoStatus::pendingUpload);
    EXPECT_EQ(c.f.api.server.hits(s("/v1/upload")), 0);

    // The moves build on each other, each starting from the order the one before left. The target
    // counts positions before the photo is taken out: moving 0 to 3 in 0, 1, 2, 3 removes photo_0,
    // the target shrinks to 2 and the result is 1, 2, 0, 3. With four photos, index 4 is already
    // past the end.
    const struct {
        const char* what;
        int from, to;
        std::vector<QString> order;
    } moves[] = {
        {"the first to 3 lands at 2", 0, 3, {s("photo_1"), s("photo_2"), s("photo_0"), s("photo_3")}},
        {"an index past the list changes nothing", 4, 0, {s("photo_1"), s("photo_2"), s("photo_0"), s("photo_3")}},
        {"a target beyond the end puts it last", 1, 9, {s("photo_1"), s("photo_0"), s("photo_3"), s("photo_2")}},
        {"the last to the front", 3, 0, {s("photo_2"), s("photo_1"), s("photo_0"), s("photo_3")}},
    };
    for (const auto& m : moves) {
        c.bloc->add(CreateProductPhotosReordered{m.from, m.to});
        // One turn of the loop is enough for a move, a choice or a removal; a pick or a
        // replacement has a file to check and is waited for.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.ids(), m.order) << m.what;
    }
    EXPECT_TRUE(c.photos()[2].isMain) << "moving keeps the main flag on photo_0";

    // After the moves photo_3 is last, so the flag has to leave photo_0 at index 2 for index 3.
    // Removing photo_3 next takes away the main photo itself.
    c.bloc->add(CreateProductPhotoMainSelected{s("photo_3")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.photos()[3].isMain);
    EXPECT_EQ(c.mainCount(), 1);

    c.bloc->add(CreateProductPhotoRemoved{s("photo_3")});
    QCoreApplication::processEvents();
    EXPECT_EQ(c.ids(), (std::vector<QString>{s("photo_2"), s("photo_1"), s("photo_0")}));
    EXPECT_TRUE(c.photos()[0].isMain) << "the first remaining becomes main";
    EXPECT_EQ(c.mainCount(), 1);

    // A replacement changes the file behind the photo but keeps its id and its place in the list.
    c.bloc->add(CreateProductPhotoReplaced{s("photo_1"), imageFile(c.f, s("other.png"))});
    EXPECT_TRUE(waitUntil([&] { return c.photos()[1].localPath.endsWith(s("/other.png")); }));
    EXPECT_EQ(c.photos()[1].id, s("photo_1"));

    // Each removal takes the photo at the front, until no photo is left to take over the main
    // flag.
    for (const char* id : {"photo_2", "photo_1", "photo_0"}) c.bloc->add(CreateProductPhotoRemoved{s(id)});
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.photos().empty());
}

// While a photo uploads the card is not sent; the photos the server took go with it.
TEST(CreateProductPhotos, aPhotoStillUploadingHoldsTheCardBackAndTheUploadedOnesAreSent) {
    Localization::initialize(s("en"));
    // The short timeout, 400 ms, lets the hung upload fail soon. The first submission has to
    // arrive while an upload is still running.
    PhotoController c(true, 400);
    c.f.addShops({aShop(s("S1"), s("Main"))});
    serveUploads(c.f);
    c.f.api.server.json("POST", s("/v2/product"), {{"id", "srv-1"}});
    // Uploads go one at a time, so the hang holds a.png and keeps b.png waiting behind it.
    c.f.api.server.hangNext(s("/v1/upload"));
    c.bloc->add(CreateProductStarted{s("4780001000017")});
    ASSERT_TRUE(waitUntil([&] { return c.bloc->state().status == CreateProductStatus::ready; }));
    c.bloc->add(CreateProductPhotosPicked{{imageFile(c.f, s("a.png")), imageFile(c.f, s("b.png"))}});
    ASSERT_TRUE(waitUntil([&] { return c.photos().size() == 2; }));
    CreateProductSubmitted card;
    card.name = s("Green tea");
    card.barcode = s("4780001000017");
    card.unitId = s("unit-pcs");
    card.supplyPrice = {FieldNumber::Reading::number, 12000};
    card.retailPrice = {FieldNumber::Reading::number, 15000};
    c.bloc->add(card);
    ASSERT_TRUE(waitUntil([&] { return !c.refusals.empty(); }));
    EXPECT_EQ(c.refusals.back(), s("Wait until the photos are uploaded"));
    EXPECT_EQ(c.f.api.server.hits(s("/v2/product")), 0);

    // The hung upload times out (failed, not sent); the second is uploaded.
    ASSERT_TRUE(waitUntil([&] { return c.settled(); }));
    EXPECT_EQ(c.photos()[0].status, ProductPhotoStatus::failed);
    EXPECT_EQ(c.photos()[1].status, ProductPhotoStatus::uploaded);
    // The first photo became main when it was picked, but its upload failed and it is not sent.
    // Choosing the second puts the flag on a photo that goes with the card.
    c.bloc->add(CreateProductPhotoMainSelected{c.photos()[1].id});
    c.bloc->add(card);
    ASSERT_TRUE(waitUntil([&] { return c.f.api.server.hits(s("/v2/product")) == 1; }));
    const Json body = c.f.api.server.requests(s("/v2/product")).front().json();
    ASSERT_EQ(body["images"].size(), 1u);
    // b.png is f1, not f2: the hung request never reached the handler that counts.
    EXPECT_EQ(body["images"][0]["image"], "f1.png");
    EXPECT_EQ(body["images"][0]["is_main"], true);
    // The server sees the request before the bloc has its answer, so success needs a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return c.bloc->state().status == CreateProductStatus::success; }));
}

// The program's repository, telling when an upload has ended (answered, empty or failed).
struct UploadWatchingRepository final : ProductCardRepositoryImpl {
    using ProductCardRepositoryImpl::ProductCardRepositoryImpl;
    int uploadsEnded = 0;
    QCoro::Task<std::optional<UploadedImage>> uploadImage(QString path) override {
        // The guard lives in the coroutine's frame, so its destructor counts a normal return and
        // an exception alike. It runs before the awaiting caller goes on with the result. It holds
        // a reference to the member, so the repository must outlive the upload.
        struct Count {
            int& n;
            ~Count() { ++n; }
        };
        Count count{uploadsEnded};
        auto uploading = ProductCardRepositoryImpl::uploadImage(std::move(path));
        co_return co_await std::move(uploading);
    }
};

TEST(CreateProductPhotos, aClosedControllerSettlesNoUpload) {
    CardFixture f(300);
    serveUploads(f);
    f.api.server.hangNext(s("/v1/upload"));
    auto repo = std::make_shared<UploadWatchingRepository>(f.parts());
    CreateProductBloc bloc(repo, s("S1"));
    bloc.add(CreateProductPhotosPicked{{imageFile(f, s("a.png"))}});
    // Waits until the server has the request, so that an upload is really under way when the bloc
    // is closed.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().photos.size() == 1 && f.api.server.hits(s("/v1/upload")) == 1; }));
    int emitted = 0;
    // Listening starts after the pick has settled into the state, so only what follows the close
    // is counted.
    auto sub = bloc.stream().listen([&](const CreateProductState&) { ++emitted; });
    bloc.close();
    ASSERT_TRUE(waitUntil([&] { return repo->uploadsEnded == 1; }));  // the hung upload timed out
    // The count rises before the caller resumes, so one more turn gives a late state change the
    // chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(bloc.state().photos[0].status, ProductPhotoStatus::uploading);
}

// Going offline sets the photos aside (a card made offline carries none); an upload still running
// settles the photo set aside, and it comes back settled, before any picked since, once online.
TEST(CreateProductPhotos, offlineThePhotosWaitAsideAndComeBackSettled) {
    CardFixture f(400);
    serveUploads(f);
    f.api.server.hangNext(s("/v1/upload"));
    auto repo = std::make_shared<UploadWatchingRepository>(f.parts());
    CreateProductBloc bloc(repo, s("S1"));
    // The explicit return type hands out a reference; without it each call would copy the vector.
    const auto& photos = [&]() -> const std::vector<ProductPhotoEntity>& { return bloc.state().photos; };
    bloc.add(CreateProductPhotosPicked{{imageFile(f, s("a.png"))}});
    ASSERT_TRUE(waitUntil([&] { return photos().size() == 1 && f.api.server.hits(s("/v1/upload")) == 1; }));
    runSync(f.storage->setInternetConnection(false));
    // The test changes the stored setting, not the bloc, and waits until the bloc's state has
    // followed.
    ASSERT_TRUE(waitUntil([&] { return !bloc.state().isOnline; }));
    EXPECT_TRUE(photos().empty());
    bloc.add(CreateProductPhotosPicked{{imageFile(f, s("b.png"))}});
    ASSERT_TRUE(waitUntil([&] { return photos().size() == 1; }));
    EXPECT_EQ(photos()[0].status, ProductPhotoStatus::pendingUpload) << "picked offline: waits for the card";
    ASSERT_TRUE(waitUntil([&] { return repo->uploadsEnded == 1; })) << "the hung upload timed out while offline";
    // Still one request: b.png, picked offline, was not sent.
    EXPECT_EQ(f.api.server.hits(s("/v1/upload")), 1);

    runSync(f.storage->setInternetConnection(true));
    ASSERT_TRUE(waitUntil([&] { return bloc.state().isOnline && photos().size() == 2; }));
    EXPECT_EQ(photos()[0].id, s("photo_0"));
    EXPECT_EQ(photos()[0].status, ProductPhotoStatus::failed) << "settled while set aside";
    // Numbering went on while photo_0 was aside, so the two ids do not clash when the lists are
    // joined.
    EXPECT_EQ(photos()[1].id, s("photo_1"));
    EXPECT_EQ(photos()[1].status, ProductPhotoStatus::pendingUpload);
}

}  // namespace
}  // namespace marvo::test::photos_test
