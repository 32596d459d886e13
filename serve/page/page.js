'use strict';
// The generator in a browser: the same fields and kill-count filter as the
// desktop dialog, a preview redrawn once typing pauses, and the card's own
// message when it refuses the request. Every card is a URL that holds the
// whole request and its second, so the preview, the saved file and the
// shared link are one and the same picture. The second is chosen once per
// visit or mode change, so the figures hold still while a name is typed.
(() => {
  const PREVIEW_PAUSE_MS = 150;
  // A server that has gone away is told within about this long, keystroke
  // or not; a request that hangs is given up after REQUEST_LIMIT_MS.
  const HEARTBEAT_MS = 2000;
  const REQUEST_LIMIT_MS = 4000;
  const FIRST_NAME_UNITS = 13;  // the card's own limit, in UTF-16 units
  const NAMES_DRAWN = { solo: 1, duo: 2, squad: 4 };
  const TEXT = {
    loading: '正在生成预览…',
    unreachable: '连不上服务器，稍后再试。',
    previewFailed: '预览没能载入，稍后再试。',
    dotName: '游戏ID不能只是“.”或“..”：链接里放不下。',
    badText: '游戏ID或击杀数里有无法识别的字符。',
    copied: '链接已复制。',
    copyFailed: '没能复制：请选中上面的链接手动复制。',
    saving: (name) => (name ? `正在保存 ${name}` : '正在保存图片'),
    refusedStatus: (status) => `服务器没有接受这个请求（${status}）。`,
    killsFirst: '再填上击杀数，这里就是图片的样子。',
    killsZero: '0 不算：击杀数至少是 1。',
    killsChinese: '请用数字写击杀数，比如 12。',
    killsNotNumber: (text) => `“${text}”不是数字开头：击杀数要以数字开头。`,
    shareTitle: '我的吃鸡图',
    shared: '已分享。',
  };
  // The card's one message for a kill count it cannot read.
  const KILLS_MISSING = '击杀数不能为空！';

  const $ = (id) => document.getElementById(id);
  const form = $('request');
  const kills = $('kills');
  const names = [$('name1'), $('name2'), $('name3'), $('name4')];
  const frame = $('frame');
  const preview = $('preview');
  const previewLink = $('preview-link');
  const message = $('message');
  const link = $('link');
  const save = $('save');
  const copied = $('copied');
  const detail = $('message-detail');
  const count = $('name1-count');
  const buttons = {
    generate: $('generate'), reroll: $('reroll'), copy: $('copy'), share: $('share'),
  };

  // ---- the request --------------------------------------------------------

  const mode = () => form.elements.mode.value;

  function showModeFields() {
    const current = mode();
    for (const field of document.querySelectorAll('[data-modes]')) {
      // Hidden fields keep their text for when the mode comes back.
      field.hidden = !field.dataset.modes.split(' ').includes(current);
    }
  }

  // "card/<mode>/<name>…/<kills>", relative so that the page also works
  // behind a proxy that serves it below a prefix. Null with a message when
  // no URL can carry the request.
  function cardPath() {
    const drawn = names.slice(0, NAMES_DRAWN[mode()]).map((input) => input.value);
    // Browsers (and proxies) fold "." and ".." segments away, even escaped.
    if (drawn.some((name) => name === '.' || name === '..')) return { error: TEXT.dotName };
    try {
      const segments = [mode(), ...drawn, kills.value].map(encodeURIComponent);
      return { path: 'card/' + segments.join('/') };
    } catch {
      return { error: TEXT.badText };  // a lone surrogate
    }
  }

  // The second the figures are drawn from: one per visit or mode change;
  // 换一组分数 moves it on.
  const nowSeconds = () => Math.floor(Date.now() / 1000);
  let cardTime = nowSeconds();

  // "share/<mode>/<name>…/<kills>?time=T" shown as typed (decoded), copied
  // and shared encoded.
  function shareLinks(path, time) {
    const encoded = new URL(`${path.replace(/^card\//, 'share/')}?time=${time}`, document.baseURI).href;
    const drawn = names.slice(0, NAMES_DRAWN[mode()]).map((input) => input.value);
    const shown = new URL(document.baseURI);
    const base = shown.origin + shown.pathname.replace(/[^/]*$/, '');
    const readable = `${base}share/${[mode(), ...drawn, kills.value].join('/')}?time=${time}`;
    return { encoded, readable };
  }

  // Beside the card's "击杀数不能为空！", what is wrong with the text.
  function killsDetail(text) {
    const t = text.trim();
    if (t === '') return '';
    if (/^[+-]?\p{Nd}/u.test(t)) return TEXT.killsZero;
    if (/^[〇零一二两三四五六七八九十百千壹贰叁肆伍陆柒捌玖拾]/u.test(t)) return TEXT.killsChinese;
    return TEXT.killsNotNumber(t.length > 8 ? `${t.slice(0, 8)}…` : t);
  }

  // The first name's length against the card's limit, as it fills.
  function showNameCount() {
    const units = names[0].value.length;
    count.textContent = `${units}/${FIRST_NAME_UNITS}`;
    count.classList.toggle('full', units === FIRST_NAME_UNITS);
    count.classList.toggle('over', units > FIRST_NAME_UNITS);
  }

  // ---- the kill-count filter ----------------------------------------------
  // Typed text must be decimal digits of any script (so fullwidth digits from
  // an input method pass); pasted or dropped text goes in as it is and the
  // card's own checks judge it.

  const ALL_DIGITS = /^\p{Nd}+$/u;

  function refuseKey() {
    kills.classList.remove('refused');
    void kills.offsetWidth;  // restarts the animation
    kills.classList.add('refused');
  }
  kills.addEventListener('animationend', () => kills.classList.remove('refused'));

  kills.addEventListener('beforeinput', (event) => {
    if (event.inputType !== 'insertText' || event.data == null) return;
    if (!ALL_DIGITS.test(event.data)) {
      event.preventDefault();
      refuseKey();
    }
  });

  // An input method's commit cannot be cancelled before it lands: put the
  // field back as it was when the composition began.
  let beforeComposition = null;
  kills.addEventListener('compositionstart', () => {
    beforeComposition = {
      value: kills.value, start: kills.selectionStart, end: kills.selectionEnd,
    };
  });
  kills.addEventListener('compositionend', (event) => {
    const saved = beforeComposition;
    beforeComposition = null;
    if (!saved || !event.data || ALL_DIGITS.test(event.data)) return;
    kills.value = saved.value;
    kills.setSelectionRange(saved.start, saved.end);
    refuseKey();
    scheduleRedraw();
  });

  // ---- the preview --------------------------------------------------------

  let timer = 0;
  let generation = 0;
  let inFlight = null;     // the fetch of the newest plan
  let card = null;         // { url, time, fileName } shown now, or null
  let stale = true;        // the fields changed since card was drawn
  let killsTouched = false;  // the kill count was typed in, or a card asked for

  // aria-busy: from the first keystroke until the new card (or message) shows.
  function setBusy(busy) {
    frame.setAttribute('aria-busy', busy ? 'true' : 'false');
  }

  function setState(state, text, why = '') {
    frame.dataset.state = state;
    if (text !== undefined) {
      message.textContent = text;
      detail.textContent = why;
    }
    if (!state.endsWith('loading')) setBusy(false);
  }

  function showProblem(state, text, why = '') {
    card = null;
    setCardButtons(false);
    setState(state, text, why);
    return null;
  }

  function setCardButtons(enabled) {
    buttons.reroll.disabled = !enabled;
    buttons.copy.disabled = !enabled;
    buttons.share.disabled = !enabled;
    if (!enabled) {
      link.value = '';
      previewLink.removeAttribute('href');
    }
  }

  // The smallest width that fills the frame on this screen, in the steps the
  // JPEG decoder scales by cheaply (1920 × n/8); past 960 a preview shows
  // nothing more and costs the server more.
  function previewWidth() {
    const pixels = frame.clientWidth * (window.devicePixelRatio || 1);
    return Math.min(960, Math.max(240, Math.ceil(pixels / 240) * 240));
  }

  function scheduleRedraw() {
    // What is on its way now is already out of date.
    ++generation;
    inFlight?.abort();
    stale = true;
    setBusy(true);
    setCardButtons(false);
    copied.textContent = '';
    clearTimeout(timer);
    timer = setTimeout(redraw, PREVIEW_PAUSE_MS);
  }

  function redraw(minTime = 0) {
    clearTimeout(timer);
    return draw(++generation, minTime);
  }

  async function draw(id, minTime) {
    inFlight?.abort();
    stale = false;
    setBusy(true);
    const request = cardPath();
    if (request.error) return showProblem('refused', request.error);
    // A name typed before the kill count is no refusal yet.
    if (kills.value === '' && !killsTouched) return showProblem('hint', TEXT.killsFirst);
    cardTime = Math.max(cardTime, minTime);
    const time = cardTime;
    const url = `${request.path}.jpg?time=${time}`;
    if (frame.dataset.state !== 'card') setState('loading', TEXT.loading);
    else frame.dataset.state = 'card-loading';

    const controller = new AbortController();
    inFlight = controller;
    let response;
    let plan = null;
    try {
      const timeout = setTimeout(() => controller.abort(), REQUEST_LIMIT_MS);
      try {
        response = await fetch(`${request.path}.json?time=${time}`, {
          signal: controller.signal, headers: { Accept: 'application/json' },
        });
      } finally {
        clearTimeout(timeout);
      }
      plan = await response.json().catch(() => null);
    } catch (error) {
      if (id !== generation) return null;  // superseded
      return showProblem('failed', TEXT.unreachable);
    }
    if (id !== generation) return null;

    if (!response.ok) {
      const text = plan && typeof plan.error === 'string' ? plan.error
                                                          : TEXT.refusedStatus(response.status);
      return showProblem('refused', text, text === KILLS_MISSING ? killsDetail(kills.value) : '');
    }

    card = { url, time, fileName: (plan && plan.file_name) || '', ...shareLinks(request.path, time) };
    showCard(id, card);
    return card;
  }

  function showCard(id, shown) {
    link.value = shown.readable;
    previewLink.href = shown.url;
    save.href = shown.url;
    save.download = shown.fileName;
    setCardButtons(true);

    preview.onload = () => {
      if (id === generation) setState('card');
    };
    preview.onerror = () => {
      if (id === generation) showProblem('failed', TEXT.previewFailed);
    };
    preview.src = `${shown.url}&width=${previewWidth()}`;
  }

  // ---- the buttons --------------------------------------------------------

  // 一键生成, and Enter in any field: save the card shown (drawn first when
  // the fields changed since), as the dialog's button saves its card.
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    killsTouched = true;
    const shown = stale || !card ? await redraw() : card;
    if (!shown) return;  // the message is in the frame, and read out
    copied.textContent = TEXT.saving(shown.fileName);
    save.click();
  });

  buttons.reroll.addEventListener('click', () => {
    // A new second gives new figures (and for duo and squad maybe the other
    // template), even when pressed twice within one.
    redraw(Math.max(nowSeconds(), (card ? card.time : cardTime) + 1));
  });

  buttons.copy.addEventListener('click', async () => {
    let ok = false;
    try {
      await navigator.clipboard.writeText(card.encoded);
      ok = true;
    } catch {
      // No clipboard API on a plain-HTTP origin other than this machine:
      // copy the encoded link through the field, then show it readable again.
      link.value = card.encoded;
      link.focus();
      link.select();
      try {
        ok = document.execCommand('copy');
      } catch {
        ok = false;
      }
      link.value = card.readable;
    }
    copied.textContent = ok ? TEXT.copied : TEXT.copyFailed;
  });

  // The system's share sheet (phones): the share link, and the card itself
  // where the browser takes files.
  if (typeof navigator.share === 'function') {
    buttons.share.hidden = false;
    buttons.share.addEventListener('click', async () => {
      const shown = card;
      if (!shown) return;
      const data = { title: TEXT.shareTitle, url: shown.encoded };
      try {
        const response = await fetch(shown.url);
        const blob = await response.blob();
        const file = new File([blob], shown.fileName || 'card.jpg', { type: 'image/jpeg' });
        if (navigator.canShare?.({ files: [file] })) data.files = [file];
      } catch {
        // The link alone, then.
      }
      try {
        await navigator.share(data);
        copied.textContent = TEXT.shared;
      } catch {
        // Cancelled by the player: nothing to say.
      }
    });
  }

  // ---- the server's presence -----------------------------------------------
  // Told within a few seconds that it has gone, and the card redrawn when it
  // is back, with or without a keystroke.

  let serverGone = false;
  async function heartbeat() {
    if (document.visibilityState === 'visible') {
      let alive = false;
      const controller = new AbortController();
      const timeout = setTimeout(() => controller.abort(), HEARTBEAT_MS);
      try {
        alive = (await fetch('healthz', { cache: 'no-store', signal: controller.signal })).ok;
      } catch {
        alive = false;
      } finally {
        clearTimeout(timeout);
      }
      if (!alive && !serverGone) {
        serverGone = true;
        ++generation;
        inFlight?.abort();
        showProblem('failed', TEXT.unreachable);
      } else if (alive && serverGone) {
        serverGone = false;
        redraw();
      }
    }
    setTimeout(heartbeat, HEARTBEAT_MS);
  }

  // ---- wiring ---------------------------------------------------------------

  for (const radio of form.elements.mode) {
    radio.addEventListener('change', () => {
      showModeFields();
      cardTime = nowSeconds();  // a new mode, new figures
      scheduleRedraw();
    });
  }
  for (const input of [...names, kills]) input.addEventListener('input', scheduleRedraw);
  kills.addEventListener('input', () => { killsTouched = true; });
  names[0].addEventListener('input', showNameCount);

  showModeFields();
  showNameCount();
  setTimeout(heartbeat, HEARTBEAT_MS);
  setCardButtons(false);
  buttons.generate.disabled = false;
  // A page restored with its fields filled (back button) shows their card.
  if ([...names, kills].some((input) => input.value !== '')) {
    killsTouched = kills.value !== '';
    redraw();
  }
})();
