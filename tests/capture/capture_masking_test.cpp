/*
 * Feeds credentials to NetworkLogSanitizer in headers, URLs, bodies and websocket text, and
 * searches the resulting snapshot for them as plain text. Small helpers turn each kind of input
 * into one dumped string, so the tests can be tables of an input and a substring that must be
 * absent or present. The leak table is balanced by one of ordinary values, because masking
 * everything would satisfy the first alone. The remaining tests cover name matching and the limits
 * on depth and size, where the sanitizer cuts a value but still has to mask what it shows.
 */
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "capture_fixtures.h"
#include "core/services/logging/network_log_sanitizer.h"

using namespace marvo;
using test::Json;

namespace {

using S = NetworkLogSanitizer;

// Takes the same two steps for every body: decodeBody reads the bytes in the light of the content
// type, then snapshot masks and bounds the result. Dumping it to one string lets a search find a
// leak at any depth, in a key as well as in a value.
std::string body(const QByteArray& bytes, const QByteArray& type) { return S::snapshot(S::decodeBody(bytes, type)).dump(); }
// The Accept header travels along as a harmless neighbour, so a test can also see that masking one
// header leaves the next one readable.
std::string header(const QByteArray& name, const QByteArray& value) {
    return S::headers({{"Accept", "application/json"}, {name, value}}).dump();
}
std::string url(const QString& text) { return S::url(QUrl(text)).toStdString(); }
// A websocket message has no content type, so it enters through decodeText and joins the path of
// the bodies at snapshot.
std::string frame(const QString& text) { return S::snapshot(S::decodeText(text)).dump(); }

// Key and value are pasted in without escaping, so neither may hold a quote or a backslash. For
// pin and J2-SECRET the result is {"login":"cashier","pin":"J2-SECRET"}; the login is there to be
// found again by the test of readable values.
QByteArray json(const char* key, const char* value) {
    return QByteArray("{\"login\":\"cashier\",\"") + key + "\":\"" + value + "\"}";
}

// The capture is a function and not a finished string, so it runs inside the loop, where a failure
// is reported with the name of its row.
struct Case {
    const char* name;
    std::function<std::string()> capture;
    const char* secret;  // must not appear in what is captured
};

}  // namespace

// Every way a credential reaches the capture, and that it leaves none of itself there.
TEST(CaptureMasking, noCredentialSurvivesTheCapture) {
    // Each secret has its own number, so a leak points to one row. The digits-only ones stand for
    // values that look like plain numbers and can be recognised just by the name beside them.
    const std::vector<Case> cases = {
        // Headers.
        {"Authorization", [] { return header("Authorization", "Bearer H1-SECRET"); }, "H1-SECRET"},
        {"Proxy-Authorization", [] { return header("Proxy-Authorization", "Basic H2-SECRET"); }, "H2-SECRET"},
        {"Cookie", [] { return header("Cookie", "sid=H3-SECRET"); }, "H3-SECRET"},
        {"Set-Cookie", [] { return header("Set-Cookie", "sid=H4-SECRET; HttpOnly"); }, "H4-SECRET"},
        {"X-Api-Key", [] { return header("X-Api-Key", "H5-SECRET"); }, "H5-SECRET"},
        {"Api-Key", [] { return header("Api-Key", "H6-SECRET"); }, "H6-SECRET"},
        {"X-Session-Id", [] { return header("X-Session-Id", "H7-SECRET"); }, "H7-SECRET"},
        {"X-Signature", [] { return header("X-Signature", "H8-SECRET"); }, "H8-SECRET"},
        {"X-Auth-Token", [] { return header("X-Auth-Token", "H9-SECRET"); }, "H9-SECRET"},
        {"X-CSRF-Token", [] { return header("X-CSRF-Token", "H10-SECRET"); }, "H10-SECRET"},
        {"X-Access-Key", [] { return header("X-Access-Key", "H11-SECRET"); }, "H11-SECRET"},
        {"bearer under a plain header", [] { return header("X-Forwarded-Auth", "Bearer H12-SECRET"); }, "H12-SECRET"},
        // Query parameters.
        {"query api_key", [] { return url("https://h/v1?api_key=Q1-SECRET&page=2"); }, "Q1-SECRET"},
        {"query apikey", [] { return url("https://h/v1?apikey=Q2-SECRET"); }, "Q2-SECRET"},
        {"query pin", [] { return url("https://h/v1?pin=1234&page=2"); }, "1234"},
        {"query card_number", [] { return url("https://h/v1?card_number=8600123412341234"); }, "8600123412341234"},
        {"query key", [] { return url("https://h/v1?key=Q5-SECRET"); }, "Q5-SECRET"},
        {"query sig", [] { return url("https://h/v1?sig=Q6-SECRET"); }, "Q6-SECRET"},
        {"query signature", [] { return url("https://h/v1?Signature=Q7-SECRET"); }, "Q7-SECRET"},
        {"query access_token", [] { return url("https://h/v1?access_token=Q8-SECRET"); }, "Q8-SECRET"},
        {"query password", [] { return url("https://h/v1?password=Q9-SECRET"); }, "Q9-SECRET"},
        {"query session_id", [] { return url("https://h/v1?session_id=Q10-SECRET"); }, "Q10-SECRET"},
        {"query otp", [] { return url("https://h/v1?otp=Q11-SECRET"); }, "Q11-SECRET"},
        {"query sms_code", [] { return url("https://h/v1?sms_code=Q12-SECRET"); }, "Q12-SECRET"},
        {"query Authorization", [] { return url("https://h/ws?Authorization=Q13-SECRET"); }, "Q13-SECRET"},
        {"query encoded name", [] { return url("https://h/v1?api%5Fkey=Q14-SECRET"); }, "Q14-SECRET"},
        {"query value holding an encoded pair",
         [] { return url("https://h/v1?next=https%3A%2F%2Fh%2Fcb%3Fx%3D1%26password%3DQ15-SECRET&page=2"); }, "Q15-SECRET"},
        {"query separated by semicolons", [] { return url("https://h/v1?page=2;password=Q16-SECRET;sort=name"); }, "Q16-SECRET"},
        {"JSON inside a query value",
         [] { return url("https://h/v1?filter=%7B%22shop%22%3A1%2C%22token%22%3A%22Q17-SECRET%22%7D"); }, "Q17-SECRET"},
        {"nested JSON inside a query value",
         [] { return url("https://h/v1?filter=%7B%22card%22%3A%7B%22number%22%3A%22Q18-SECRET%22%7D%7D"); }, "Q18-SECRET"},
        {"query pan", [] { return url("https://h/v1?pan=8600777788889999&page=2"); }, "8600777788889999"},
        // Fragment and user information.
        {"fragment access_token", [] { return url("https://h/cb#access_token=F1-SECRET&token_type=bearer"); }, "F1-SECRET"},
        {"fragment id_token", [] { return url("https://h/cb#state=1&id_token=F2-SECRET"); }, "F2-SECRET"},
        {"fragment bearer text", [] { return url("https://h/cb#Bearer%20F3-SECRET"); }, "F3-SECRET"},
        {"token as user name", [] { return url("https://U1-SECRET@h/v1"); }, "U1-SECRET"},
        {"user and password", [] { return url("https://cashier:U2-SECRET@h/v1"); }, "U2-SECRET"},
        // JSON keys.
        {"json api_key", [] { return body(json("api_key", "J1-SECRET"), "application/json"); }, "J1-SECRET"},
        {"json pin", [] { return body(json("pin", "J2-SECRET"), "application/json"); }, "J2-SECRET"},
        {"json otp", [] { return body(json("otp", "J3-SECRET"), "application/json"); }, "J3-SECRET"},
        {"json sms_code", [] { return body(json("sms_code", "J4-SECRET"), "application/json"); }, "J4-SECRET"},
        {"json pass", [] { return body(json("pass", "J5-SECRET"), "application/json"); }, "J5-SECRET"},
        {"json pwd", [] { return body(json("pwd", "J6-SECRET"), "application/json"); }, "J6-SECRET"},
        {"json password", [] { return body(json("password", "J7-SECRET"), "application/json"); }, "J7-SECRET"},
        {"json apiKey", [] { return body(json("apiKey", "J8-SECRET"), "application/json"); }, "J8-SECRET"},
        {"json cardNumber", [] { return body(json("cardNumber", "J9-SECRET"), "application/json"); }, "J9-SECRET"},
        {"json refreshToken", [] { return body(json("refreshToken", "J10-SECRET"), "application/json"); }, "J10-SECRET"},
        {"json session", [] { return body(json("session", "J11-SECRET"), "application/json"); }, "J11-SECRET"},
        {"json signature", [] { return body(json("signature", "J12-SECRET"), "application/json"); }, "J12-SECRET"},
        {"json pin_code", [] { return body(json("pin_code", "J13-SECRET"), "application/json"); }, "J13-SECRET"},
        {"json pan", [] { return body(json("pan", "8600555566667777"), "application/json"); }, "8600555566667777"},
        {"json cvv", [] { return body(R"({"pan":"x","cvv":"J19-SECRET"})", "application/json"); }, "J19-SECRET"},
        {"json CVC2", [] { return body(R"({"card_CVC2":"J20-SECRET"})", "application/json"); }, "J20-SECRET"},
        {"json numeric pin",
         [] { return body(R"({"pin":4321,"login":"cashier"})", "application/json"); }, "4321"},
        {"json object under a credential key",
         [] { return body(R"({"card":{"number":"J14-SECRET"}})", "application/json"); }, "J14-SECRET"},
        {"card_number five deep",
         [] { return body(R"({"a":{"b":{"c":{"d":{"card_number":"J15-SECRET"}}}}})", "application/json"); }, "J15-SECRET"},
        {"token in a list", [] { return body(R"({"list":[{"token":"J16-SECRET"}]})", "application/json"); }, "J16-SECRET"},
        {"bearer inside a plain value",
         [] { return body(R"({"note":"Bearer J17-SECRET"})", "application/json"); }, "J17-SECRET"},
        {"pair inside a plain value",
         [] { return body(R"({"redirect":"https://h/?api_key=J18-SECRET"})", "application/json"); }, "J18-SECRET"},
        // Bodies that are not what they claim, or claim nothing.
        {"truncated JSON", [] { return body(R"({"login":"a","password":"B1-SECRET")", "application/json"); }, "B1-SECRET"},
        {"invalid JSON", [] { return body(R"({"api_key": "B2-SECRET", oops})", "application/json"); }, "B2-SECRET"},
        {"invalid JSON single quotes", [] { return body(R"({'pin': 'B3-SECRET'})", "application/json"); }, "B3-SECRET"},
        {"JSON as text/plain", [] { return body(json("api_key", "B4-SECRET"), "text/plain"); }, "B4-SECRET"},
        {"JSON as text/html", [] { return body(json("otp", "B5-SECRET"), "text/html; charset=utf-8"); }, "B5-SECRET"},
        {"JSON without a type", [] { return body(json("pwd", "B6-SECRET"), ""); }, "B6-SECRET"},
        {"form without a type", [] { return body("login=a&password=B7-SECRET", ""); }, "B7-SECRET"},
        {"form as text/plain", [] { return body("login=a&pin=B8-SECRET", "text/plain"); }, "B8-SECRET"},
        {"bare bearer text", [] { return body("Bearer B9-SECRET", "text/plain"); }, "B9-SECRET"},
        {"header line in text", [] { return body("Authorization: Bearer B10-SECRET", "text/plain"); }, "B10-SECRET"},
        {"pair with spaces in text", [] { return body("api_key = B11-SECRET", "text/plain"); }, "B11-SECRET"},
        {"form pin", [] { return body("login=a&pin=B12-SECRET", "application/x-www-form-urlencoded"); }, "B12-SECRET"},
        {"form card_number",
         [] { return body("card_number=B13-SECRET&x=1", "application/x-www-form-urlencoded"); }, "B13-SECRET"},
        {"form otp encoded value",
         [] { return body("otp=B14%2DSECRET", "application/x-www-form-urlencoded"); }, "B14-SECRET"},
        {"form sms_code with plus", [] { return body("sms_code=B15+SECRET", "application/x-www-form-urlencoded"); },
         "B15 SECRET"},
        {"XML element", [] { return body("<login><user>a</user><password>X1-SECRET</password></login>", "text/xml"); },
         "X1-SECRET"},
        {"XML element with a prefix and attributes",
         [] { return body(R"(<a:pin type="num">X2-SECRET</a:pin>)", "application/soap+xml"); }, "X2-SECRET"},
        {"XML CDATA", [] { return body("<r><token><![CDATA[X3-SECRET]]></token></r>", "application/xml"); }, "X3-SECRET"},
        {"XML card data", [] { return body("<card><pan>X4-SECRET</pan><cvv>123</cvv></card>", "text/xml"); }, "X4-SECRET"},
        // Websocket frames.
        {"frame JSON", [] { return frame(R"({"token":"W1-SECRET"})"); }, "W1-SECRET"},
        {"frame bearer", [] { return frame(QStringLiteral("Bearer W2-SECRET")); }, "W2-SECRET"},
        {"frame broken JSON", [] { return frame(QStringLiteral(R"({"session":"W3-SECRET")")); }, "W3-SECRET"},
    };
    for (const Case& c : cases) {
        const std::string captured = c.capture();
        // The search is for an exact substring. The captured text is printed on failure to show
        // where the value came through.
        EXPECT_EQ(captured.find(c.secret), std::string::npos) << c.name << " leaked: " << captured;
    }
}

// Masking stops at names: what is not a credential stays readable.
TEST(CaptureMasking, ordinaryValuesStayReadable) {
    // The mirror image of Case: the text named here must still be found after the capture.
    struct Kept {
        const char* name;
        std::function<std::string()> capture;
        const char* visible;
    };
    // Several rows put a credential next to the ordinary value, as in api_key=x&page=2, where
    // page=2 has to survive. The form row expects "user":"a" because a form body is captured as
    // named fields, not as its raw text. Span, company and shipping contain the letters of pan or
    // pin and must not be masked for that.
    const std::vector<Kept> cases = {
        {"login", [] { return body(json("api_key", "x"), "application/json"); }, "cashier"},
        {"page parameter", [] { return url("https://h/v1?api_key=x&page=2"); }, "page=2"},
        {"accept header", [] { return header("X-Api-Key", "x"); }, "application/json"},
        {"device header", [] { return header("device-guid", "3f2b8c1e"); }, "3f2b8c1e"},
        {"shipping", [] { return body(R"({"shipping":"door"})", "application/json"); }, "door"},
        {"description", [] { return body(R"({"description":"milk"})", "application/json"); }, "milk"},
        {"plain text", [] { return body("hello there", "text/plain"); }, "hello there"},
        {"form field", [] { return body("user=a&password=p", "application/x-www-form-urlencoded"); }, "\"user\":\"a\""},
        {"the mask itself", [] { return body(json("password", "x"), "application/json"); }, "[masked]"},
        {"JSON query value without credentials", [] { return url("https://h/v1?filter=%7B%22shop%22%3A1%7D"); }, "shop"},
        {"query after a semicolon", [] { return url("https://h/v1?password=x;sort=name"); }, "sort=name"},
        {"XML element", [] { return body("<r><user>cashier</user><password>x</password></r>", "text/xml"); },
         "<user>cashier</user>"},
        {"span", [] { return body(R"({"span":"3 days","company":"Shop"})", "application/json"); }, "3 days"},
    };
    for (const Kept& c : cases) {
        const std::string captured = c.capture();
        EXPECT_NE(captured.find(c.visible), std::string::npos) << c.name << ": " << captured;
    }
}

TEST(CaptureMasking, namesThatAreCredentials) {
    struct Name {
        const char* name;
        bool credential;
    };
    // Names are matched by their words, whatever the style of writing: smsCode and sms_code both
    // count. A short word such as pan counts alone and in cardPan, but not as letters inside span,
    // panel or company; likewise sig is a credential and design is not.
    for (const Name& n : {Name{"password", true}, Name{"X-Api-Key", true}, Name{"apikey", true}, Name{"sig", true},
                          Name{"cardNumber", true}, Name{"pinCode", true}, Name{"x_auth_token", true},
                          Name{"smsCode", true}, Name{"sms_code", true}, Name{"passwd", true},
                          Name{"pan", true}, Name{"cardPan", true}, Name{"cvv", true}, Name{"CVV2", true}, Name{"cvc", true},
                          Name{"span", false}, Name{"panel", false}, Name{"company", false},
                          Name{"login", false}, Name{"page", false}, Name{"shipping", false}, Name{"design", false},
                          Name{"description", false}, Name{"company_id", false}, Name{"device-guid", false}})
        EXPECT_EQ(S::isCredentialName(QString::fromLatin1(n.name)), n.credential) << n.name;
}

// However deep a body nests, the capture keeps a cut, truncated value and never runs the stack out.
TEST(CaptureMasking, deepBodiesAreCutNotFollowed) {
    // The bytes are built in full before the loop, so the depth lies in the input and the test
    // code itself does not recurse.
    struct Deep {
        const char* name;
        QByteArray bytes;
        QByteArray type;
    };
    // The object row starts as 150,000 blanks and turns each run of five into the five characters
    // {"a": which gives 30,000 open levels. A 1 and as many closing braces make it valid JSON, so
    // its depth is the one unusual thing about it. The unclosed row never gets a closing bracket,
    // and the last row sends the arrays as plain text, to show that the type does not open a way
    // around the limit.
    const std::vector<Deep> cases = {
        {"arrays", QByteArray(100'000, '[') + QByteArray(100'000, ']'), "application/json"},
        {"objects", QByteArray(30'000 * 5, ' ').replace(QByteArray(5, ' '), "{\"a\":") + "1" + QByteArray(30'000, '}'),
         "application/json"},
        {"unclosed", QByteArray(200'000, '['), "application/json"},
        {"as text", QByteArray(100'000, '[') + QByteArray(100'000, ']'), "text/plain"},
    };
    for (const Deep& d : cases) {
        // Coming back from this call is half of the test, since a reader that recursed per level
        // could exhaust the stack here.
        const Json snap = S::snapshot(S::decodeBody(d.bytes, d.type));
        EXPECT_EQ(snap["truncated"], true) << d.name;
    }
    // Websocket text takes another entry point, so the limit is checked there as well.
    EXPECT_EQ(S::snapshot(S::decodeText(QString(100'000, QLatin1Char('[')))).at("truncated"), true);

    // A value built in memory is masked down to a bound, below which it is left out.
    Json deep = Json::object();
    // Points at the innermost object so far. An insertion may move the entries of the object it
    // goes into, but each level gets its one entry before the pointer steps down, so no later
    // insertion disturbs the place it points to.
    Json* at = &deep;
    for (int i = 0; i < 50'000; ++i) at = &((*at)["n"] = Json::object());
    (*at)["password"] = "D-SECRET";
    // The password lies 50,000 levels down, far below the bound. It has to vanish along with the
    // levels that are cut, not be copied over unmasked because the masking stopped above it.
    const Json safe = S::masked(deep);
    EXPECT_EQ(S::encode(safe).find("D-SECRET"), std::string::npos);
}

// Large answers: only the head is read, and what is shown is what a whole reading shows.
TEST(CaptureMasking, largeAnswersShowTheirHeadTruncated) {
    // The password comes first, so it falls in the part that is shown. Placed at the end it would
    // be cut off with the rest, and the search for SECRET would pass without any masking.
    std::string object = "{\"password\":\"L1-SECRET\"";
    for (int i = 0; object.size() < 1'000'000; ++i) object += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    object += "}";
    std::string array = "[";
    // The comma goes before every element but the first, giving [{"id":0},{"id":1} and so on. The
    // loop stops once the text has reached a million bytes.
    for (int i = 0; array.size() < 1'000'000; ++i) array += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
    array += "]";
    // Here too the credential is the first field, for the same reason as in the object.
    std::string form = "password=L2-SECRET";
    for (int i = 0; form.size() < 1'000'000; ++i) form += "&f" + std::to_string(i) + "=" + std::to_string(i);

    struct Large {
        const char* name;
        QByteArray bytes;
        QByteArray type;
        // The number of entries expected in the value: members for the object and the form,
        // elements for the array.
        std::size_t shown;
    };
    for (const Large& l : {Large{"object", QByteArray::fromStdString(object), "application/json", 32},
                           Large{"array", QByteArray::fromStdString(array), "application/json", 32},
                           Large{"form", QByteArray::fromStdString(form), "application/x-www-form-urlencoded", 32}}) {
        const Json snap = S::snapshot(S::decodeBody(l.bytes, l.type));
        EXPECT_EQ(snap["truncated"], true) << l.name;
        // Size counts entries and not bytes, so all three kinds of body are held to the same 32
        // however long their entries are.
        EXPECT_EQ(snap["value"].size(), l.shown) << l.name << ": " << snap.dump();
        // The shared ending is searched for, which covers the object's and the form's password
        // with one check.
        EXPECT_EQ(snap.dump().find("SECRET"), std::string::npos) << l.name;
    }

    // A small answer read whole and the same answer's head give the same snapshot.
    const Json whole = S::snapshot(CaptureBody{Json::parse(array)});
    EXPECT_EQ(S::snapshot(S::decodeBody(QByteArray::fromStdString(array), "application/json")), whole);

    // A fault inside the head is a broken body, kept as (omitted) text; one past it is not seen.
    const QByteArray brokenEarly = "{\"a\":1,,}" + QByteArray(1'000'000, ' ');
    EXPECT_EQ(S::snapshot(S::decodeBody(brokenEarly, "application/json"))["value"], "[text omitted]");
}
