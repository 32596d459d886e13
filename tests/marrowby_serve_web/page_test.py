#!/usr/bin/python3
"""The web page in a real browser: Debian's chromium, headless, driven through
chromedriver, against a live marrowby-serve on 127.0.0.1.

    page_test.py SERVE CARD                      run the tests
    page_test.py SERVE CARD --screenshots DIR    save the page at 1280 and 390 px

SERVE and CARD are the marrowby-serve and marrowby-card programs; full cards
are compared byte for byte with what marrowby-card writes."""
import argparse
import os
import shutil
import sys
import tempfile
import time
import unittest
import urllib.parse

import serve_fixture as fx

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

SQUAD = ["夜行者Tavi", "小明", "Rook", "阿狸"]  # card order; the third is 游戏ID4


def missing_browser():
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.access(path, os.X_OK):
            return f"{path} is not installed (apt-get install chromium chromium-driver)"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "python3-selenium is not installed (apt-get install python3-selenium)"
    return None


def start_browser(download_dir):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--no-first-run", "--disable-extensions", "--disable-background-networking",
                "--lang=zh-CN"):
        options.add_argument(arg)
    options.add_experimental_option("prefs", {
        "download.default_directory": download_dir, "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(20)
    driver.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": download_dir})
    return driver


class Page:
    """The page as a person at the keyboard sees it."""

    def __init__(self, driver, origin):
        self.driver = driver
        self.origin = origin

    def open(self, width=1280, height=900, mobile=False):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
        self.driver.get(self.origin + "/")
        self.wait(lambda: self.js("return document.readyState") == "complete")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, condition, seconds=15, what="condition"):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; page shows {self.state()}")
            time.sleep(0.05)

    def keys(self, *keys):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(*keys).perform()

    def focused(self):
        return self.js("return document.activeElement.id || document.activeElement.value")

    def field(self, id):
        return self.js("return document.getElementById(arguments[0]).value", id)

    def set_field(self, id, text):
        """Clicks into the field, selects all, types the new text."""
        from selenium.webdriver.common.keys import Keys
        element = self.driver.find_element("id", id)
        element.click()
        self.chord(Keys.CONTROL, "a")
        self.keys(Keys.BACKSPACE)
        if text:
            self.keys(text)

    def chord(self, modifier, key):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).key_down(modifier).send_keys(key).key_up(modifier).perform()

    def choose_mode(self, caption):
        self.driver.find_element(
            "xpath", f"//fieldset[@class='modes']//label[normalize-space()='{caption}']").click()

    def state(self):
        return self.js("""
            const f = document.getElementById('frame');
            return [f.dataset.state, document.getElementById('message').textContent];""")

    def visible_fields(self):
        return self.js("""
            return [...document.querySelectorAll('#request input[type=text]')]
                .filter((e) => e.offsetParent !== null).map((e) => e.id);""")

    def settled(self):
        """The frame's state and message once no redraw is pending."""
        self.wait(lambda: self.js(
            "return document.getElementById('frame').getAttribute('aria-busy') === 'false'"),
            what="the preview to settle")
        return self.state()

    def wait_card(self):
        """Waits until the preview shows the fields' card; returns the card's
        own URL, which the preview opens."""
        state = self.settled()
        if state[0] != "card":
            raise AssertionError(f"no card: the page shows {state}")
        loaded = self.js("const p = document.getElementById('preview');"
                         "return p.complete && p.naturalWidth > 0;")
        if not loaded:
            raise AssertionError("the preview image did not load")
        return self.js("return document.getElementById('preview-link').href")

    def detail(self):
        return self.js("return document.getElementById('message-detail').textContent")

    def wait_refused(self):
        state = self.settled()
        if state[0] != "refused":
            raise AssertionError(f"not refused: the page shows {state}")
        return state[1]

    def console_errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE" and "Failed to load resource" not in entry["message"]]


def share_path(mode, names, kills):
    """The share page's path for a request, encoded as the card's."""
    return fx.card_path(mode, names, kills, suffix="").replace("/card/", "/share/", 1)


def split_link(link):
    """(path, time) of a full card's link."""
    url = urllib.parse.urlsplit(link)
    query = urllib.parse.parse_qs(url.query)
    return url.path, int(query["time"][0])


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix="marrowby-page-")
        cls.server = fx.Server(ARGS.serve)
        try:
            cls.driver = start_browser(cls.downloads)
        except Exception:
            cls.server.stop()
            shutil.rmtree(cls.downloads, ignore_errors=True)
            raise
        cls.page = Page(cls.driver, cls.server.origin)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        status = cls.server.stop()
        shutil.rmtree(cls.downloads, ignore_errors=True)
        if status != 0:
            raise AssertionError(f"marrowby-serve ended with status {status} after SIGTERM")

    def tearDown(self):
        # The server's Content-Security-Policy allows only its own origin: a
        # page that broke it would show up here.
        self.assertEqual(self.page.console_errors(), [])

    def test_squad_card_typed_with_the_keyboard_alone(self):
        from selenium.webdriver.common.keys import Keys
        page = self.page
        page.open()
        self.assertEqual(page.visible_fields(), ["name1", "kills"])
        self.assertEqual(page.state(), ["hint", "填好游戏ID和击杀数，这里就是图片的样子。"])

        page.keys(Keys.TAB)  # the checked mode, 单排
        page.keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)  # 四排
        self.assertEqual(page.visible_fields(), ["name1", "kills", "name2", "name3", "name4"])
        typed = [("name1", SQUAD[0]), ("kills", "1a2"), ("name2", SQUAD[1]),
                 ("name3", SQUAD[2]), ("name4", SQUAD[3])]
        for id, text in typed:
            page.keys(Keys.TAB)
            self.assertEqual(page.focused(), id)
            page.keys(text)
        self.assertEqual(page.field("kills"), "12")  # the letter was refused

        link = page.wait_card()
        path, seconds = split_link(link)
        self.assertEqual(link, f"{page.origin}{fx.card_path('squad', SQUAD, '12')}?time={seconds}")
        expected = fx.card_bytes(ARGS.card, "squad", SQUAD, "12", seconds)
        status, headers, body = fx.get(self.server.port, f"{path}?time={seconds}")
        self.assertEqual((status, headers["content-type"]), (200, "image/jpeg"))
        self.assertEqual(body, expected)

        preview = page.js("const p = document.getElementById('preview');"
                          "return [p.getAttribute('src'), p.naturalWidth, p.naturalHeight];")
        width = int(urllib.parse.parse_qs(urllib.parse.urlsplit(preview[0]).query)["width"][0])
        self.assertIn(f"time={seconds}", preview[0])
        self.assertEqual(preview[1:], [width, width * 9 // 16])

        # The link shown is the share page's, readable; it is copied encoded.
        self.assertEqual(page.field("link"),
                         f"{page.origin}/share/squad/{'/'.join(SQUAD)}/12?time={seconds}")
        shared = f"{page.origin}{share_path('squad', SQUAD, '12')}?time={seconds}"

        # Enter in a field is 一键生成: the card downloads under its proposed name.
        page.keys(Keys.ENTER)
        saved = os.path.join(self.downloads, "夜行者Tavi_12.jpg")
        page.wait(lambda: os.path.exists(saved) and os.path.getsize(saved) == len(expected),
                  what=f"{saved} to download")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), expected)

        # 复制链接 puts the share link on the clipboard, encoded.
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": page.origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.driver.find_element("id", "copy").click()
        page.wait(lambda: page.js("return document.getElementById('copied').textContent")
                  == "链接已复制。", what="the copy")
        clipboard = self.driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0](String(e)));")
        self.assertEqual(clipboard, shared)

        # 换一组分数: the same request at a later second, a card of its own.
        self.driver.find_element("id", "reroll").click()
        rerolled = page.wait_card()
        path_again, later = split_link(rerolled)
        self.assertEqual(path_again, path)
        self.assertGreater(later, seconds)
        self.assertEqual(fx.get(self.server.port, f"{path}?time={later}")[2],
                         fx.card_bytes(ARGS.card, "squad", SQUAD, "12", later))

    def test_figures_hold_while_typing_and_change_on_request(self):
        page = self.page
        page.open()
        page.set_field("name1", "Tav")
        page.set_field("kills", "5")
        first = split_link(page.wait_card())[1]
        time.sleep(1.1)  # the name mended a second later keeps the figures
        page.set_field("name1", "Tavi")
        path, same = split_link(page.wait_card())
        self.assertEqual((path, same), (fx.card_path("solo", ["Tavi"], "5"), first))

        time.sleep(1.1)
        page.choose_mode("双排")  # a new mode: new figures
        after_mode = split_link(page.wait_card())[1]
        self.assertGreater(after_mode, first)
        self.driver.find_element("id", "reroll").click()  # 换一组分数
        self.assertGreater(split_link(page.wait_card())[1], after_mode)

    def test_first_name_counts_to_the_cards_limit(self):
        page = self.page
        page.open()
        self.assertEqual(page.js("return document.getElementById('name1-count').textContent"),
                         "0/13")
        cases = [
            # typed, the count shown, its class, the frame's state
            ("Tavi", "4/13", "count", "card"),
            ("🐔abc", "5/13", "count", "card"),  # outside the BMP: two units, as the card counts
            ("ABCDEFGHIJKLM", "13/13", "count full", "card"),
            ("ABCDEFGHIJKLMN", "14/13", "count over", "refused"),
        ]
        page.set_field("kills", "5")
        for typed, shown, classes, state in cases:
            with self.subTest(typed=typed):
                page.set_field("name1", typed)
                counted = page.js("const c = document.getElementById('name1-count');"
                                  "return [c.textContent, c.className];")
                self.assertEqual(counted, [shown, classes])
                self.assertEqual(page.settled()[0], state)
        self.assertEqual(page.state()[1], "Steam说了名字不能太长，不然就不像真的吃鸡图！")

    def test_a_name_before_the_kill_count_is_no_refusal(self):
        page = self.page
        page.open()
        page.set_field("name1", "T")
        self.assertEqual(page.settled(), ["hint", "再填上击杀数，这里就是图片的样子。"])
        # Once the kill count is typed, its refusal shows with what is wrong.
        page.set_field("kills", "0")
        self.assertEqual(page.wait_refused(), "击杀数不能为空！")
        self.assertEqual(page.detail(), "0 不算：击杀数至少是 1。")
        # Emptied again: now it is a refusal.
        page.set_field("kills", "")
        self.assertEqual(page.wait_refused(), "击杀数不能为空！")
        self.assertEqual(page.detail(), "")

    def test_unreadable_kill_counts_say_what_is_wrong(self):
        page = self.page
        page.open()
        page.set_field("name1", "Tavi")
        cases = [
            # pasted kill text, what the page says beside the card's message
            ("0", "0 不算：击杀数至少是 1。"),
            ("-0", "0 不算：击杀数至少是 1。"),
            ("abc", "“abc”不是数字开头：击杀数要以数字开头。"),
            ("十二", "请用数字写击杀数，比如 12。"),
            ("+", "“+”不是数字开头：击杀数要以数字开头。"),
        ]
        for text, why in cases:
            with self.subTest(kills=text):
                # As pasted: the field takes it as it is.
                page.js("const k = document.getElementById('kills'); k.value = arguments[0];"
                        "k.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));",
                        text)
                self.assertEqual(page.wait_refused(), "击杀数不能为空！")
                self.assertEqual(page.detail(), why)
        # A card again: nothing beside it.
        page.set_field("kills", "7")
        page.wait_card()
        self.assertEqual(page.detail(), "")

    def test_share_link_opens_the_share_page(self):
        page = self.page
        page.open()
        names = ["小明 & <b>"]
        page.set_field("name1", names[0])
        page.set_field("kills", "8")
        seconds = split_link(page.wait_card())[1]
        self.assertEqual(page.field("link"), f"{page.origin}/share/solo/小明 & <b>/8?time={seconds}")
        shared = f"{page.origin}{share_path('solo', names, '8')}?time={seconds}"

        self.driver.get(shared)
        page.wait(lambda: page.js(
            "const i = document.querySelector('#shared-card img');"
            "return i && i.complete && i.naturalWidth > 0;"), what="the shared card")
        tags = page.js("""
            const tag = (key) => document.querySelector(`meta[property="${key}"]`)?.content;
            return [document.title, tag('og:image'), tag('og:image:width'), tag('og:url')];""")
        card = f"{page.origin}{fx.card_path('solo', names, '8')}?time={seconds}"
        self.assertEqual(tags, ["小明 & <b>的吃鸡图（击杀 8）", card, "1920", shared])
        self.assertEqual(page.js("return document.querySelectorAll('b').length"), 0)
        # The card it shows is that card, and the way to one's own is the page.
        shown = page.js("return document.querySelector('#shared-card').href")
        self.assertEqual(shown, card)
        self.driver.find_element("id", "make-own").click()
        page.wait(lambda: page.js("return !!document.getElementById('request')"), what="the page")
        self.assertEqual(self.driver.current_url, page.origin + "/")

    def test_a_server_gone_is_told_without_a_keystroke(self):
        page = self.page
        server = fx.Server(ARGS.serve)
        try:
            there = Page(self.driver, server.origin)
            there.open()
            there.set_field("name1", "Tavi")
            there.set_field("kills", "3")
            there.wait_card()
            self.assertEqual(server.stop(), 0)
            gone = time.monotonic()
            there.wait(lambda: there.state() == ["failed", "连不上服务器，稍后再试。"], seconds=6,
                       what="the page to tell the server is gone")
            print(f"server gone told after {time.monotonic() - gone:.1f} s", file=sys.stderr)
            self.assertTrue(page.js("return document.getElementById('copy').disabled"))
        finally:
            server.stop()
            page.open()  # off the dead origin before the console is read

    def test_the_phones_share_sheet_and_save_hint(self):
        page = self.page
        # The system share sheet, stood in for: what the page hands it.
        stub = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            navigator.share = async (data) => {
              window.sharedWith = { title: data.title, url: data.url,
                files: (data.files || []).map((f) => [f.name, f.type, f.size]) };
            };
            navigator.canShare = (data) => true;"""})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 1})
        try:
            page.open(width=390, height=780, mobile=True)
            hint = page.js("const h = document.querySelector('.touch-only');"
                           "return [h.textContent, getComputedStyle(h).display];")
            self.assertEqual(hint, ["手机上长按图片可以保存到相册。", "block"])
            page.set_field("name1", "Tavi")
            page.set_field("kills", "12")
            path, seconds = split_link(page.wait_card())
            self.driver.find_element("id", "share").click()
            shared = page.wait(lambda: page.js("return window.sharedWith"), what="the share")
            expected = fx.card_bytes(ARGS.card, "solo", ["Tavi"], "12", seconds)
            self.assertEqual(shared, {
                "title": "我的吃鸡图",
                "url": f"{page.origin}{share_path('solo', ['Tavi'], '12')}?time={seconds}",
                "files": [["Tavi_12.jpg", "image/jpeg", len(expected)]]})
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": stub["identifier"]})
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        # Without the API (a desktop browser here) there is no share button.
        page.open()
        self.assertTrue(page.js("return document.getElementById('share').hidden"))

    def test_the_cards_message_shown_in_place(self):
        page = self.page
        page.open()
        long_name = "ABCDEFGHIJKLMN"  # 14 units; the card takes 13
        cases = [
            # (first name, kill text, message)
            ("Tavi", "100", "击杀数只能小于100！"),
            ("Tavi", "0", "击杀数不能为空！"),
            ("Tavi", "", "击杀数不能为空！"),
            (long_name, "", "Steam说了名字不能太长，不然就不像真的吃鸡图！"),
            ("..", "5", "游戏ID不能只是“.”或“..”：链接里放不下。"),
        ]
        for name, kills, message in cases:
            with self.subTest(name=name, kills=kills):
                page.set_field("name1", name)
                page.set_field("kills", kills)
                self.assertEqual(page.wait_refused(), message)
                self.assertEqual(page.field("link"), "")
                self.assertTrue(page.js("return document.getElementById('copy').disabled"))

        # 一键生成 on a refused request saves nothing.
        before = set(os.listdir(self.downloads))
        self.driver.find_element("id", "generate").click()
        time.sleep(0.5)
        self.assertEqual(page.state()[1], "游戏ID不能只是“.”或“..”：链接里放不下。")
        self.assertEqual(set(os.listdir(self.downloads)), before)

        # Mended, the preview comes back; an empty first name is a valid card.
        page.set_field("name1", "")
        link = page.wait_card()
        self.assertEqual(split_link(link)[0], fx.card_path("solo", [""], "5"))

    def test_kill_count_takes_typed_digits_only(self):
        page = self.page
        page.open()
        cases = [
            # typed, the field afterwards
            ("1a2", "12"),
            ("-3", "3"),
            (" 7+", "7"),
            ("１２", "１２"),  # fullwidth digits, as an input method gives them
            ("٣", "٣"),       # Arabic-Indic three: a decimal digit too
        ]
        for typed, kept in cases:
            with self.subTest(typed=typed):
                page.set_field("kills", typed)
                self.assertEqual(page.field("kills"), kept)

        # An input method's commits: digits of any script stay, the rest is
        # taken back out.
        page.set_field("kills", "")
        commits = [("１２", "１２"), ("十二", "１２"), ("3", "１２3")]
        for text, kept in commits:
            with self.subTest(commit=text):
                self.driver.execute_cdp_cmd("Input.imeSetComposition", {
                    "text": text, "selectionStart": len(text), "selectionEnd": len(text)})
                self.driver.execute_cdp_cmd("Input.insertText", {"text": text})
                self.assertEqual(page.field("kills"), kept)

        # Pasted text goes in as it is, and the card judges it: "5x" is 5.
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": page.origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.driver.execute_async_script(
            "navigator.clipboard.writeText('5x').then(arguments[0], arguments[0]);")
        from selenium.webdriver.common.keys import Keys
        page.set_field("kills", "")
        page.chord(Keys.CONTROL, "v")
        self.assertEqual(page.field("kills"), "5x")
        page.set_field("name1", "Tavi")
        link = page.wait_card()
        path, seconds = split_link(link)
        self.assertEqual(path, fx.card_path("solo", ["Tavi"], "5x"))

    def test_each_mode_shows_and_sends_its_names(self):
        page = self.page
        page.open()
        page.choose_mode("四排")
        for id, text in zip(["name1", "name2", "name3", "name4"], SQUAD):
            page.set_field(id, text)
        page.set_field("kills", "3")
        cases = [
            # mode, fields shown, names in the card's link
            ("单排", "solo", ["name1", "kills"], SQUAD[:1]),
            ("双排", "duo", ["name1", "kills", "name2"], SQUAD[:2]),
            ("四排", "squad", ["name1", "kills", "name2", "name3", "name4"], SQUAD),
        ]
        for caption, mode, shown, names in cases:
            with self.subTest(mode=mode):
                page.choose_mode(caption)
                self.assertEqual(page.visible_fields(), shown)
                # Hidden fields kept their text for when the mode comes back.
                self.assertEqual([page.field(f"name{i}") for i in range(1, 5)], SQUAD)
                self.assertEqual(split_link(page.wait_card())[0], fx.card_path(mode, names, "3"))

    def test_fits_a_phone(self):
        page = self.page
        for width in (360, 390):
            with self.subTest(width=width):
                page.open(width=width, height=780, mobile=True)
                page.choose_mode("四排")
                page.set_field("name1", SQUAD[0])
                page.set_field("kills", "12")
                page.wait_card()
                overflow = page.js("""
                    const w = document.documentElement.clientWidth;
                    return [document.documentElement.scrollWidth - w,
                            [...document.querySelectorAll('input, button, label, .frame')]
                              .filter((e) => e.getBoundingClientRect().right > w + 0.5)
                              .map((e) => e.id || e.textContent.trim())];""")
                self.assertEqual(overflow, [0, []])
                unlabelled = page.js("""
                    return [...document.querySelectorAll('input')]
                      .filter((e) => e.labels.length === 0).map((e) => e.id || e.value);""")
                self.assertEqual(unlabelled, [])


def save_screenshots(directory):
    """The page with a squad request, the whole page at 1280 and at 390 px."""
    from selenium.webdriver.common.keys import Keys
    # The address scripts/serve starts on, when it is free: the link in the
    # picture is then the one a newcomer sees.
    port = 8080 if fx.port_is_free(8080) else None
    with tempfile.TemporaryDirectory() as downloads, fx.Server(ARGS.serve, port=port) as server:
        driver = start_browser(downloads)
        try:
            page = Page(driver, server.origin)
            for width, mobile in ((1280, False), (390, True)):
                page.open(width=width, height=800, mobile=mobile)
                page.choose_mode("四排")
                for id, text in (("name1", SQUAD[0]), ("kills", "12"), ("name2", SQUAD[1]),
                                 ("name3", SQUAD[2]), ("name4", SQUAD[3])):
                    page.set_field(id, text)
                page.wait_card()
                page.keys(Keys.TAB)  # away from the last field: no caret in the picture
                height = page.js("return document.documentElement.scrollHeight")
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
                page.wait_card()
                out = os.path.join(directory, f"serve-page-{width}.png")
                driver.save_screenshot(out)
                print(out)
            # The share page the link shown opens, as a person sees it.
            seconds = split_link(page.wait_card())[1]
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False})
            driver.get(f"{server.origin}{share_path('squad', SQUAD, '12')}?time={seconds}")
            page.wait(lambda: page.js(
                "const i = document.querySelector('#shared-card img');"
                "return i && i.complete && i.naturalWidth > 0;"), what="the shared card")
            out = os.path.join(directory, "serve-share-1280.png")
            driver.save_screenshot(out)
            print(out)
        finally:
            driver.quit()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("serve")
    parser.add_argument("card")
    parser.add_argument("--screenshots", metavar="DIR")
    ARGS, rest = parser.parse_known_args()
    missing = missing_browser()
    if missing:
        print(f"SKIPPED: the page's browser test needs a browser: {missing}", file=sys.stderr)
        return fx.SKIPPED
    if ARGS.screenshots:
        save_screenshots(ARGS.screenshots)
        return 0
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
