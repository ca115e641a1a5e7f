#pragma once

#include "zarvo/data/Settings.h"
#include "zarvo/ui/widgets/LineComponent.h"
#include "zarvo/ui/widgets/LogoComponent.h"
#include "zarvo/web/MyZarvoApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zarvo
{

/** The first screen: user name and password of the web service account, the remembered
    login, and the local development switch where the settings make it available. A
    successful login hands its client to `onLoggedIn`.

    The login call blocks the message thread. At most one login ever succeeds: an attempt
    while one is under way (a click delivered from inside the call) or after one succeeded
    is ignored.
*/
class LoginComponent final : public juce::Component,
                             private juce::FocusChangeListener
{
public:
    using LoggedInCallback = std::function<void (std::unique_ptr<MyZarvoApi>)>;

    LoginComponent (LoggedInCallback onLoggedIn, Settings& settings);
    ~LoginComponent() override;

    void resized() override;
    void parentHierarchyChanged() override;

    /** The component ids of the fields, for finding them in the window. */
    static constexpr const char* usernameId = "username";
    static constexpr const char* passwordId = "password";
    static constexpr const char* errorId = "loginError";

    /** Where the two links lead, on the maker's website. */
    static constexpr const char* resetPasswordPath = "/forum/user/forgot_password";
    static constexpr const char* createAccountPath = "/register";

    /** The first words of the error box after a login that could not be remembered, or a
        remembered login that could not be forgotten; the reason follows. */
    inline static const juce::String notRememberedMessage { "You are logged in, but your login could not be remembered:" };
    inline static const juce::String notForgottenMessage { "You are logged in, but the remembered login could not be forgotten:" };

    /** The product logo that the screen shows. */
    static const void* getLogoData() noexcept;
    static size_t getLogoSize() noexcept;

private:
    enum class State { ready, loggingIn, loggedIn };

    void attemptLogin();
    void loginIfReady();
    void hideError();
    void rememberOrForget (const juce::String& username, const juce::String& password);
    void focusInitialField();

    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** Return on one of the boxes logs in, where a button would take it as a click. */
    struct ReturnLogsIn final : public juce::KeyListener
    {
        explicit ReturnLogsIn (LoginComponent& o) : owner (o) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        LoginComponent& owner;
    };
    static void openWebsitePage (const juce::String& path);

    LoggedInCallback onLoggedIn;
    Settings& settings;

    std::unique_ptr<LogoComponent> logo;
    juce::TextEditor usernameEditor;
    juce::Label usernameLabel;
    juce::TextEditor passwordEditor;
    juce::Label passwordLabel;
    juce::TextButton loginButton;
    juce::ToggleButton rememberToggle;
    juce::Label errorLabel;
    std::unique_ptr<LineComponent> line;
    juce::HyperlinkButton resetPasswordLink;
    juce::HyperlinkButton createAccountLink;
    juce::ToggleButton localDevelopmentToggle;

    ReturnLogsIn returnLogsIn { *this };

    /** Keys that reach the window itself, while no control of the screen has the focus,
        go to the field the user types into first. */
    struct TypingGoesToField final : public juce::KeyListener
    {
        explicit TypingGoesToField (LoginComponent& o) : owner (o) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
        LoginComponent& owner;
    };

    TypingGoesToField typingGoesToField { *this };
    juce::Component::SafePointer<juce::Component> watchedWindow;
    State state = State::ready;

    // Where typing goes when the screen appears: the user name, or the password when a
    // remembered user name is filled in.
    juce::TextEditor* initialField = &usernameEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginComponent)
};

} // namespace zarvo
