// The login screen in a real window under Xvfb, typed into through the X server, logging in
// to the web service stand-in on a free port, with the keyring its launcher gives it: an
// unlocked one, a fresh one that has no default collection yet, or none at all.

#include "support/ScopedLocalRoot.h"
#include "support/ServerProcess.h"

#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"
#include "support/WindowTest.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/login/LoginComponent.h"
#include "zarvo/ui/widgets/LookAndFeel.h"
#include "zarvo/web/CredentialStore.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress

using namespace zarvo;
using namespace zarvo::test;

namespace
{
const juce::String target { MyZarvoApi::webHost };

/** Key presses and clicks through the X server, as a keyboard and a mouse make them. */
class XInput final
{
public:
    XInput() : display (XOpenDisplay (nullptr)) {}
    ~XInput()  { if (display != nullptr) XCloseDisplay (display); }

    void key (KeySym keysym) const
    {
        const auto code = XKeysymToKeycode (display, keysym);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
    }

    void type (const juce::String& text) const
    {
        for (auto character : text)
            key ((KeySym) character); // Latin-1 keysyms are the characters
    }

    void click (juce::Point<int> screenPosition) const
    {
        XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
        XSync (display, False);
        runMessagesFor (300); // the pointer rests before it clicks
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    /** What a window manager does when a window is mapped: it gets the keyboard. */
    void focusWindow (juce::Component& window) const
    {
        XSetInputFocus (display, (Window) window.getWindowHandle(), RevertToParent, CurrentTime);
        const auto inside = window.getScreenBounds().getTopLeft() + juce::Point<int> (5, 5);
        XTestFakeMotionEvent (display, -1, inside.x, inside.y, CurrentTime);
        XSync (display, False);
    }

private:
    Display* display;

    JUCE_DECLARE_NON_COPYABLE (XInput)
};

int countLogins (const ServerProcess& server)
{
    int count = 0;
    const auto requests = server.getJson ("/_standin/requests");

    if (auto* array = requests.getArray())
        for (auto& request : *array)
            count += request["path"].toString().endsWith ("/login") ? 1 : 0;

    return count;
}

class LoginScreenTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
        stored = std::make_unique<StoredInformation> (properties, folder.getFolder());
        stored->getProperties().setValue ("localDevelopmentAvailable", true);
        stored->getSettings().setLocalDevelopment (true);
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        server = ServerProcess::startStandIn();
        ASSERT_TRUE (server->isRunning());
        root = std::make_unique<ScopedLocalRoot> (server->getRoot());
    }

    void TearDown() override
    {
        dismissAllModals();
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The screen in a shown window that has the keyboard, as at a program's start. */
    LoginComponent& show()
    {
        auto* login = new LoginComponent ([this] (std::unique_ptr<MyZarvoApi> client)
                                          {
                                              ++loggedIn;
                                              api = std::move (client);
                                          },
                                          stored->getSettings());
        window = std::make_unique<juce::DocumentWindow> ("Plivenna login test", juce::Colours::black, 0);
        window->setContentOwned (login, false);
        window->centreWithSize (1000, 800);
        window->setVisible (true);
        runMessagesUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); });
        input.focusWindow (*window);

        // The window's own focus comes from the X server; what it does with it settles.
        runMessagesUntil ([this] { return window->getPeer()->isFocused(); });
        runMessagesFor (300);
        return *login;
    }

    juce::TextEditor& editor (const juce::String& id)
    {
        for (auto* e : findAll<juce::TextEditor> (*window))
            if (e->getComponentID() == id)
                return *e;

        throw std::runtime_error ("no editor " + id.toStdString());
    }

    juce::ToggleButton& toggle (const juce::String& text)       { return *find<juce::ToggleButton> (*window, text); }

    juce::String errorText()
    {
        for (auto* label : findAll<juce::Label> (*window))
            if (label->getComponentID() == LoginComponent::errorId)
                return label->getText();

        return {};
    }

    void clickOn (juce::Component& component)
    {
        input.click (component.getScreenBounds().getCentre());
    }

    /** Logs in with the texts through the keyboard: both typed, then Return. */
    void typeAndLogIn (const juce::String& user, const juce::String& password)
    {
        editor (LoginComponent::usernameId).setText (user, true);
        editor (LoginComponent::passwordId).setText (password, true);
        editor (LoginComponent::passwordId).grabKeyboardFocus();
        ASSERT_TRUE (runMessagesUntil ([this] { return editor (LoginComponent::passwordId).hasKeyboardFocus (false); }));
        const auto before = countLogins (*server);
        input.key (XK_Return);
        ASSERT_TRUE (runMessagesUntil ([&] { return countLogins (*server) > before && (loggedIn > 0 || errorText().isNotEmpty()); }));
    }

    TemporaryFolder folder;
    juce::ApplicationProperties properties;
    std::unique_ptr<StoredInformation> stored;
    zarvo::LookAndFeel lookAndFeel;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ScopedLocalRoot> root;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<MyZarvoApi> api;
    int loggedIn = 0;
    XInput input;
};
} // namespace

#if ZARVO_LOGIN_KEYRING_UNLOCKED

TEST_F (LoginScreenTest, TypingGoesToTheUserNameAtStartAndReturnLogsInOnce)
{
    show();
    auto& username = editor (LoginComponent::usernameId);
    ASSERT_TRUE (runMessagesUntil ([&] { return username.hasKeyboardFocus (false); })) << "no field has the keyboard";

    input.type ("user");
    ASSERT_TRUE (runMessagesUntil ([&] { return username.getText() == "user"; })) << username.getText();

    input.key (XK_Tab);
    ASSERT_TRUE (runMessagesUntil ([&] { return editor (LoginComponent::passwordId).hasKeyboardFocus (false); }));
    input.type ("user-pass");
    input.key (XK_Return);

    ASSERT_TRUE (runMessagesUntil ([&] { return loggedIn > 0; }));
    runMessagesFor (300);
    EXPECT_EQ (loggedIn, 1);
    EXPECT_EQ (countLogins (*server), 1);
}

TEST_F (LoginScreenTest, ReturnOnTheBoxesLogsInAndLeavesThemAsTheyAre)
{
    for (const auto* box : { "Remember username and password", "Enable local development" })
    {
        SCOPED_TRACE (box);
        const auto isLocalDevelopmentBox = juce::String (box) == "Enable local development";

        // The click turns local development on, so the login still reaches the stand-in.
        stored->getSettings().setLocalDevelopment (! isLocalDevelopmentBox);
        loggedIn = 0;
        show();
        editor (LoginComponent::usernameId).setText ("user", true);
        editor (LoginComponent::passwordId).setText ("user-pass", true);

        auto& clicked = toggle (box);
        const auto wasTicked = clicked.getToggleState();
        clickOn (clicked);
        ASSERT_TRUE (runMessagesUntil ([&] { return clicked.getToggleState() != wasTicked && clicked.hasKeyboardFocus (false); }));

        const auto before = countLogins (*server);
        input.key (XK_Return);
        ASSERT_TRUE (runMessagesUntil ([&] { return loggedIn > 0; }));
        runMessagesFor (300);

        EXPECT_EQ (loggedIn, 1);
        EXPECT_EQ (countLogins (*server), before + 1);
        EXPECT_NE (clicked.getToggleState(), wasTicked) << "Return must not toggle the box";

        dismissAllModals();
        CredentialStore::remove (target);
    }
}

TEST_F (LoginScreenTest, ARememberedLoginIsFilledInWithThePasswordFocused)
{
    ASSERT_FALSE (CredentialStore::write (target, { "user", "user-pass" }));

    show();
    EXPECT_EQ (editor (LoginComponent::usernameId).getText(), "user");
    EXPECT_EQ (editor (LoginComponent::passwordId).getText(), "user-pass");
    EXPECT_TRUE (toggle ("Remember username and password").getToggleState());
    ASSERT_TRUE (runMessagesUntil ([&] { return editor (LoginComponent::passwordId).hasKeyboardFocus (false); }));

    input.key (XK_Return);
    ASSERT_TRUE (runMessagesUntil ([&] { return loggedIn == 1; }));
    EXPECT_EQ (CredentialStore::read (target), (CredentialStore::Credential { "user", "user-pass" }));
    CredentialStore::remove (target);
}

TEST_F (LoginScreenTest, TheStoreFollowsTheBoxAfterASuccessfulLoginOnly)
{
    CredentialStore::remove (target);

    // Ticked, but the login fails: nothing is stored.
    show();
    clickOn (toggle ("Remember username and password"));
    ASSERT_TRUE (runMessagesUntil ([&] { return toggle ("Remember username and password").getToggleState(); }));
    typeAndLogIn ("user", "wrong");
    EXPECT_EQ (errorText(), "Invalid user name or password");
    EXPECT_FALSE (CredentialStore::read (target).has_value());

    // Ticked and logged in: stored, and nothing is said.
    typeAndLogIn ("user", "user-pass");
    ASSERT_EQ (loggedIn, 1);
    EXPECT_EQ (CredentialStore::read (target), (CredentialStore::Credential { "user", "user-pass" }));
    runMessagesFor (300);
    EXPECT_EQ (getTopModal(), nullptr);

    // Unticked, the login fails: the remembered one stays.
    loggedIn = 0;
    show();
    clickOn (toggle ("Remember username and password"));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! toggle ("Remember username and password").getToggleState(); }));
    typeAndLogIn ("user", "wrong");
    EXPECT_TRUE (CredentialStore::read (target).has_value());

    // Unticked and logged in: forgotten.
    typeAndLogIn ("user", "user-pass");
    ASSERT_EQ (loggedIn, 1);
    EXPECT_FALSE (CredentialStore::read (target).has_value());
    runMessagesFor (300);
    EXPECT_EQ (getTopModal(), nullptr);
}

TEST_F (LoginScreenTest, TheLocalDevelopmentBoxChoosesTheServerAndIsStored)
{
    // Off: the login goes to the maker's site, which this machine cannot reach.
    stored->getSettings().setLocalDevelopment (false);
    show();
    auto& box = toggle ("Enable local development");
    EXPECT_FALSE (box.getToggleState());

    editor (LoginComponent::usernameId).setText ("user", true);
    editor (LoginComponent::passwordId).setText ("user-pass", true);
    ASSERT_TRUE (clickButton (*window, "Login"));
    ASSERT_TRUE (runMessagesUntil ([&] { return errorText().isNotEmpty(); }));
    EXPECT_EQ (countLogins (*server), 0);
    EXPECT_EQ (loggedIn, 0);

    // A click on the box is stored at once, and the next login goes to the local root.
    clickOn (box);
    ASSERT_TRUE (runMessagesUntil ([&] { return box.getToggleState(); }));
    EXPECT_TRUE (stored->getSettings().isLocalDevelopment());

    ASSERT_TRUE (clickButton (*window, "Login"));
    ASSERT_TRUE (runMessagesUntil ([&] { return loggedIn == 1; }));
    EXPECT_EQ (countLogins (*server), 1);

    // The next screen starts with the stored state.
    loggedIn = 0;
    show();
    EXPECT_TRUE (toggle ("Enable local development").getToggleState());
}

#endif

#if ZARVO_LOGIN_KEYRING_FRESH || ZARVO_LOGIN_KEYRING_NONE

// A keyring without a default collection would have to create one (a prompt for its
// password); without a Secret Service there is nowhere to store. Either way the user
// logs in and is told, once, that the login was not remembered.
 #if ZARVO_LOGIN_KEYRING_FRESH
class LoginWithAFreshKeyring : public LoginScreenTest {};
  #define ZARVO_LOGIN_SUITE LoginWithAFreshKeyring
 #else
class LoginWithoutAKeyring : public LoginScreenTest {};
  #define ZARVO_LOGIN_SUITE LoginWithoutAKeyring
 #endif

TEST_F (ZARVO_LOGIN_SUITE, ALoginThatCannotBeRememberedIsToldOnce)
{
    show();
    clickOn (toggle ("Remember username and password"));
    ASSERT_TRUE (runMessagesUntil ([&] { return toggle ("Remember username and password").getToggleState(); }));

    ModalAnswerer ok ("OK", 5);
    typeAndLogIn ("user", "user-pass");
    ASSERT_EQ (loggedIn, 1);
    ASSERT_TRUE (runMessagesUntil ([&] { return ok.getNumAnswered() > 0; }));
    runMessagesFor (500);

    ASSERT_EQ (ok.getNumAnswered(), 1);
    EXPECT_EQ (ok.getTitles()[0], "Error");
    EXPECT_TRUE (ok.getMessages()[0].startsWith (LoginComponent::notRememberedMessage)) << ok.getMessages()[0];
    EXPECT_FALSE (CredentialStore::read (target).has_value());
}

#endif
