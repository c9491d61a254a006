#pragma once
// The history of a conversation as rich text: one paragraph per message,
// made of the message's icon, the sender and the time in the header fonts
// and the text, in which web links become activatable runs and smiley codes
// animated pictures. It owns every picture its paragraphs show and asks its
// owner (a chat tab or the history dialog) for fonts, colours and the
// message-window settings.
//
// UI thread only.

#include "CRTEPicture.h"
#include "CYolWMRTE_Ctrl.h"
#include "CYolWMSmile_Anim.h"
#include "TYolWMMWMsg.h"

#include <functional>

namespace MW {

struct TYolWMMWSettings;

class CYolWMMW_HistCtrl : public RTE::CYolWMRTE_Ctrl,
                          public RTE::CYolWMRTE_Ctrl::MRTEObserver,
                          public Smile::MYolWMSmile_AnimObserver {
public:
    class MHistCtrlObserver {
    public:
        virtual void GetPartFont(RTE::TPartFont& part, int kind) = 0;
        virtual void GetColors(COLORREF& selectedText, COLORREF& selectionBackground) = 0;
        virtual TYolWMMWSettings* GetSettings() = 0;
        // Text for the editor, at its caret.
        virtual void InsertText(const CYolString& text) = 0;
        // The user asked for a message that was not sent to go again; an
        // owner without an editor has nothing to send it with.
        virtual void SendAgain(unsigned int msgId, const CYolString& text) { (void)msgId; (void)text; }
        // The view's menu closed with nothing chosen. The pen that opened it
        // took the keys into the view; an owner whose keys belong elsewhere
        // (the chat's editor) takes them back.
        virtual void MenuDismissed() {}

    protected:
        ~MHistCtrlObserver() = default;
    };

    // The run kinds of a paragraph; the owner gives each a font and colour.
    enum TPartKind : int {
        EInName = 1, EOutName = 2, EInTime = 3, EOutTime = 4, EEventFirst = 5, EEventSecond = 6,
        EInText = 7, EOutText = 8, ELink = 9
    };
    // What EditCommand takes; the context menu's own command after them.
    enum TEditCommand : int { ECopy = 0, EQuote = 2, EQuoteLast = 3, EClear = 4 };
    static constexpr int kSendAgainCommand = 5;

    // The message's icon: a skin image, replaced when the message is marked.
    // A message that did not go keeps its text here, to be sent again from
    // its line's menu. The icon also knows where the message's text begins
    // in its paragraph and in which kind, when the text was searched for
    // links and smiley codes (textKind -1: it was not, or the line is an
    // event's), so that its codes can be found again in another set.
    class CMsgIcon final : public RTE::CRTEPicture {
    public:
        CMsgIcon(unsigned int iconId, unsigned int msgId, int paragraph = -1)
            : iconId(iconId), msgId(msgId), paragraph(paragraph) {}
        void GetSize(SIZE* size) override;
        void Draw(HDC hdc, POINT topLeft) override;
        const char16_t* GetText() override { return u""; }

        unsigned int iconId;
        unsigned int msgId;
        int paragraph;
        CYolString unsent;
        int textStart = 0;
        int textKind = -1;
    };

    // The dashed line between loaded history and new messages.
    class CHistSep final : public RTE::CRTEPicture {
    public:
        void GetSize(SIZE* size) override;
        void Draw(HDC hdc, POINT topLeft) override;
        const char16_t* GetText() override { return u""; }
    };

    // A smiley of the current set, standing for the code it was found as,
    // which it gives back whatever set is current by then.
    class CSmilePicture final : public RTE::CRTEPicture {
    public:
        CSmilePicture(int smile, int code, const CYolString& text, Smile::MYolWMSmile_AnimObserver* observer)
            : anim(smile, observer), code(code), m_text(text) {}
        void GetSize(SIZE* size) override;
        void Draw(HDC hdc, POINT topLeft) override;
        const char16_t* GetText() override { return m_text.c_str(); }

        Smile::CYolWMSmile_Anim anim;
        int code;

    private:
        CYolString m_text;
    };

    struct TSmileInText {
        CSmilePicture* picture = nullptr;
        int paragraph = 0;
        int kind = 0;
    };

    // One recognised run of a message's text.
    struct TParseItem {
        enum TKind : int { ESmile = 0, ELinkRun = 1 };
        int kind = ESmile;
        int start = 0;
        int length = 0;
        int smile = -1;
        int code = -1;
    };

    // Without a measurer the layouts measure on the screen.
    explicit CYolWMMW_HistCtrl(MHistCtrlObserver* observer, RTE::MTextMeasurer* measurer = nullptr);
    ~CYolWMMW_HistCtrl() override;
    CYolWMMW_HistCtrl(const CYolWMMW_HistCtrl&) = delete;
    CYolWMMW_HistCtrl& operator=(const CYolWMMW_HistCtrl&) = delete;

    // A visible child of the parent; null when the window cannot be made.
    static CYolWMMW_HistCtrl* Create(HWND parent, const RECT& rect, MHistCtrlObserver* observer,
                                     RTE::MTextMeasurer* measurer = nullptr);

    void AddMessage(const TYolWMMWMsg& msg);
    // One layout and one redraw for the whole block; noParse keeps links and
    // smiley codes as plain text.
    void AddMessages(const CYolArray<TYolWMMWMsg>& msgs, bool noParse);
    // The newest icon of the message.
    void UpdateMsgIcon(unsigned int msgId, unsigned int iconId);
    // Every line of the message shows `iconId`, and its newest offers `text`
    // to be sent again (an empty text withdraws the offer, the icons
    // staying); false when no line of the message is shown.
    bool MarkUnsent(unsigned int msgId, unsigned int iconId, const CYolString& text);
    // The line under a point of the view that offers its text again; null
    // when there is none.
    const CMsgIcon* UnsentAt(POINT point) const;
    // The smiley set changed (another pack, none, another scale): every
    // picture goes back to its code, and the codes of every message whose
    // text was searched become pictures of the current set, when it is
    // loaded, as if the messages came now.
    void ReloadSmiles();
    void Clear();

    void CopySelection();
    void QuoteSelection();
    void QuoteLast();
    bool HasSelection() const;
    bool IsEmpty() const { return ParaCount() == 0; }
    void EditCommand(int command);

    // Recognised links and smiley codes, sorted by start, none overlapping;
    // at most `smileLimit` smileys, none unless the current smiley set is loaded.
    static void ParseText(const CYolString& text, int smileLimit, CYolArray<TParseItem>& runs);

    const CYolArray<CMsgIcon*>& Icons() const { return m_icons; }
    const CYolArray<TSmileInText>& Smileys() const { return m_smileys; }
    const CHistSep* Separator() const { return m_separator; }

    // How a link is opened (the desktop's browser unless a test says else).
    using LinkOpener = std::function<bool(const CYolString&)>;
    static void SetLinkOpener(LinkOpener opener);
    // The pop-up menus' full-screen option (the preference "GlobFullScreen").
    static void SetFullScreenMenus(bool fullScreen);

    // The rich-text control's owner.
    void GetPartFont(RTE::TPartFont& part, int kind) override;
    void GetColors(COLORREF& selectedText, COLORREF& selectionBackground) override;
    int GetTextHeight() override;
    int OnLinkActivated(const char16_t* text, int length) override;
    bool IsCaretMoveEnabled(bool vertical) override;
    // An animated smiley shows its next frame.
    void OnFrameChanged(Smile::CYolWMSmile_Anim* picture) override;

    void OnChar(char16_t character, long data) override;
    void OnContextMenu(POINT point) override;

    using RTE::CYolWMRTE_Ctrl::GetPartFont;
    using RTE::CYolWMRTE_Ctrl::OnFrameChanged;

private:

    void FormatMessage(const TYolWMMWMsg& msg, bool noParse);
    // The smileys found are recorded as shown in paragraph `paragraph`.
    void AppendText(RTE::CYolWMRTE_Para& para, int paragraph, const CYolString& text, int kind, bool noParse);
    // Answers whether any code became a picture.
    bool AttachSmiles();
    // Answers the paragraph of the oldest picture turned back into text, or
    // -1 when none was.
    int TrimSmileys();
    void RevertSmiley(const TSmileInText& entry);
    void DeletePictures();
    void ShowEnd(int laidOut);
    TYolWMMWSettings* Settings() const;

    MHistCtrlObserver* m_observer;
    CYolArray<CMsgIcon*> m_icons;
    CYolArray<TSmileInText> m_smileys;
    CHistSep* m_separator = nullptr;
};

} // namespace MW
