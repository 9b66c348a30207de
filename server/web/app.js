// The price list's web page: the text search, the quick selection guide, the order wizard
// page by page, the quote and the decipherer, over the server's API. Every catalogue text is
// put into the page as a text node, never read as markup.
'use strict';

(function () {
  // The guide's include boxes: code, caption and whether it is ticked at first. The server's
  // table (GET /api/types) replaces this one where it has it.
  let TYPES = [['1', 'Premier', true], ['2', 'Standard', true], ['3', 'Niche', false],
    ['4', 'Traditional', false], ['5', 'Phase Out', false], ['20', 'Preferred Accessory', false],
    ['21', 'Standard Accessory', false], ['22', 'Phase Out Accessory', false]];
  const QUOTE_KEY = 'zelt.quote';
  const MAX_QUANTITY = 1000000;

  const $ = (id) => document.getElementById(id);

  function el(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      if (value === false || value === null || value === undefined) continue;
      node.setAttribute(name, value === true ? '' : String(value));
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(typeof child === 'string' ? document.createTextNode(child) : child);
    }
    return node;
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  function setText(node, text) {
    node.textContent = text || '';
  }

  // Text with line breaks as lines of a paragraph.
  function setLines(node, text) {
    clear(node);
    (text || '').replace(/\n+$/, '').split('\n').forEach((line, i) => {
      if (i) node.append(el('br'));
      node.append(line);
    });
  }

  class ApiError extends Error {
    constructor(message, status) {
      super(message);
      this.status = status;
    }
  }

  async function api(path, options) {
    const response = await fetch(path, options);
    const type = response.headers.get('Content-Type') || '';
    const body = type.startsWith('application/json') ? await response.json() : await response.text();
    if (!response.ok) {
      const message = body && body.error ? body.error : 'The server answered ' + response.status;
      throw new ApiError(message, response.status);
    }
    return body;
  }

  function postJson(path, value) {
    return api(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(value),
    });
  }

  // --- Money, as the program writes it ("$1,234.50") ---

  const dollars = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' });

  function moneyText(cents) {
    return dollars.format(cents / 100);
  }

  // Cents of a price text of the wizard ("$25.00", "-$5.00", "($5.00)"); 0 for no price.
  function cents(text) {
    const digits = (text || '').replace(/[^0-9.]/g, '');
    if (!digits) return 0;
    const value = Math.round(parseFloat(digits) * 100);
    return /-|\(/.test(text) ? -value : value;
  }

  // A quantity as typed: the number, or why it is refused.
  function readQuantity(text) {
    const typed = String(text).trim();
    const rule = 'a whole number from 1 to 1,000,000';
    if (!/^\+?[0-9]+$/.test(typed)) {
      return { error: typed ? 'The quantity is ' + rule + ', not "' + typed + '".'
        : 'Type a quantity: ' + rule + '.' };
    }
    const number = Number(typed);
    if (number < 1 || number > MAX_QUANTITY) return { error: 'The quantity is ' + rule + '.' };
    return { quantity: number };
  }

  // Shows or clears the message beside a box.
  function fieldError(input, messageNode, message) {
    setText(messageNode, message);
    if (message) {
      input.setAttribute('aria-invalid', 'true');
    } else {
      input.removeAttribute('aria-invalid');
    }
  }

  // --- Lists of products (search and guide) ---

  function productRows(list, rows) {
    clear(list);
    for (const row of rows) {
      const button = el('button', { type: 'button', class: 'row' },
        el('span', { class: 'part' }, row.part), ' ',
        el('span', { class: 'description' }, row.description));
      button.addEventListener('click', () => openProduct(row.part));
      list.append(el('li', {}, button));
    }
  }

  // --- Text search, as you type ---

  let searchTimer = 0;
  let searchRun = 0;

  function searchSoon() {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(search, 150);
  }

  async function search() {
    const text = $('search').value;
    const run = ++searchRun;
    if (text.trim().length < 2) {
      clear($('search-results'));
      setText($('search-status'), text ? 'Type at least two characters.' : '');
      return;
    }
    try {
      const answer = await api('/api/search?whole=1&q=' + encodeURIComponent(text));
      if (run !== searchRun) return;  // newer typing overtook this search
      productRows($('search-results'), answer.rows);
      const found = answer.total === 1 ? '1 part found.' : answer.total + ' parts found.';
      const shown = answer.rows.length < answer.total
        ? ' The first ' + answer.rows.length + ' are shown; type more to narrow the search.' : '';
      setText($('search-status'), found + shown + (answer.status ? ' ' + answer.status : ''));
    } catch (error) {
      if (run === searchRun) setText($('search-status'), error.message);
    }
  }

  // --- Quick selection guide ---

  const steps = ['guide-input', 'guide-function', 'guide-output'];

  function checkedTypes() {
    return TYPES.filter(([code]) => $('type-' + code).checked).map(([code]) => code).join(',');
  }

  // Fills the list of a step (0 input, 1 function, 2 output) or the products (3) from the keys
  // chosen before it.
  async function guide(step) {
    const params = new URLSearchParams({ types: checkedTypes(), whole: '1' });
    const names = ['input', 'function', 'output'];
    for (let i = 0; i < step; ++i) params.set(names[i], $(steps[i]).value);
    for (let i = step; i < steps.length; ++i) {
      clear($(steps[i]));
      $(steps[i]).disabled = i !== step;
    }
    clear($('guide-results'));
    try {
      const answer = await api('/api/guide?' + params.toString());
      if (step < 3) {
        const select = $(steps[step]);
        for (const row of answer.rows) select.append(el('option', { value: row.key }, row.text));
        select.disabled = false;
        setText($('guide-status'), answer.rows.length ? '' : answer.status || 'Nothing to choose.');
      } else {
        productRows($('guide-results'), answer.rows);
        setText($('guide-status'), answer.rows.length === 1 ? '1 product.'
          : answer.rows.length + ' products.' + (answer.status ? ' ' + answer.status : ''));
      }
    } catch (error) {
      setText($('guide-status'), error.message);
    }
  }

  // --- The address: the product and the wizard's answers so far, so that Back and Forward
  // move between the wizard's pages, a reload keeps the work and a link reproduces it. ---

  function stateOfAddress() {
    const params = new URLSearchParams(location.hash.slice(1));
    const part = params.get('part');
    if (!part) return null;
    let answers = [];
    try {
      const parsed = JSON.parse(params.get('answers') || '[]');
      // No more pages than the server takes in one request.
      if (Array.isArray(parsed)) {
        answers = parsed.filter((a) => a && typeof a === 'object').slice(0, 64);
      }
    } catch (error) {
      answers = [];
    }
    return { part, answers };
  }

  function addressOf(part, answers) {
    const params = new URLSearchParams({ part });
    if (answers && answers.length) params.set('answers', JSON.stringify(answers));
    return '#' + params.toString();
  }

  // Records the state in the address: a new entry of the history unless `replace`.
  function remember(part, answers, replace) {
    const address = addressOf(part, answers);
    if (address === location.hash) return;
    if (replace) {
      history.replaceState(null, '', address);
    } else {
      history.pushState(null, '', address);
    }
  }

  // --- Product detail ---

  let currentPart = '';

  function openProduct(part) {
    remember(part, [], false);
    showProduct(part, []);
  }

  async function showProduct(part, answers) {
    currentPart = part;
    $('product-empty').hidden = true;
    $('product-detail').hidden = false;
    $('wizard').hidden = true;
    setText($('product-part'), part);
    const lines = $('product-lines');
    clear(lines);
    $('wizard-start').hidden = true;
    $('product-add').hidden = true;
    $('product').focus();
    try {
      const answer = await api('/api/parts/' + encodeURIComponent(part));
      if (currentPart !== part) return;
      for (const line of answer.lines) lines.append(el('li', {}, line));
      if (answer.wizard) {
        $('wizard-start').hidden = false;
        startWizard(part, answers);
      } else if (answer.kind === 'priced') {
        $('product-add').hidden = false;
      }
    } catch (error) {
      lines.append(el('li', { class: 'error' }, error.message));
    }
  }

  // --- The order wizard. The server keeps nothing: each request carries the answers of the
  // pages so far and the server replays them over the real wizard. ---

  const wiz = {
    part: '',
    answers: [],     // answers of the pages passed
    pages: [],       // the page each of them was given on
    page: null,      // the page on show
    pending: null,   // the answer waiting for a calibration question
    details: {},     // calibration texts by record
    later: [],       // answers of pages left by Back, offered again when they come back
    run: 0,          // the latest load; an older one that answers late is ignored
  };

  function wizardRequest(part, answers) {
    return postJson('/api/wizard/' + encodeURIComponent(part), { answers });
  }

  // Shows the wizard of `part` on `answers`: the page, question or result they lead to. The
  // pages before are asked for too (for the price so far and the result's table); a link whose
  // answers no longer fit the catalogue is shown as far as they do, with the step to redo.
  async function startWizard(part, answers) {
    const run = ++wiz.run;
    const same = wiz.part === part;
    const previous = same ? wiz.answers.concat(wiz.final ? [wiz.final] : []) : [];
    // Answers of pages left (by Back, in the page or the browser) are offered again.
    const later = same ? wiz.later.slice() : [];
    previous.forEach((answer, i) => {
      if (i >= answers.length) later[i] = answer;
    });
    Object.assign(wiz, { part, answers: [], pages: [], page: null, pending: null, final: null,
      finalPage: null, details: {}, later });
    for (const answer of answers) Object.assign(wiz.details, answer.details || {});
    $('wizard').hidden = false;
    showMessages([]);
    setBusy(true);
    let replies;
    try {
      replies = await Promise.all(answers.map((_, n) => n).concat([answers.length])
        .map((n) => wizardRequest(part, answers.slice(0, n)).catch((error) => error)));
    } finally {
      if (run === wiz.run) setBusy(false);
    }
    if (run !== wiz.run) return;
    // The first answer that did not move the wizard on is where the link stops fitting.
    let fit = 0;
    while (fit < answers.length) {
      const before = replies[fit];
      const after = replies[fit + 1];
      if (before instanceof Error || before.state !== 'page' || after instanceof Error) break;
      if (after.state === 'page' && (after.refused || after.page.step <= before.page.step)) break;
      if (after.state === 'question' || after.state === 'closed') break;
      wiz.pages.push(before.page);
      wiz.answers.push(answers[fit]);
      ++fit;
    }
    let shown = replies[fit];
    const last = replies[fit + 1];
    if (fit === answers.length - 1 && !(last instanceof Error) && last.state === 'question') {
      // The last answer waits for its calibration details.
      wiz.pending = answers[fit];
      show(last);
      return;
    }
    if (shown instanceof Error) {
      showMessages([{ title: 'Error', text: shown.message }]);
      return;
    }
    if (fit < answers.length) {
      // Shown on the page where it stopped fitting, with the wizard's own words for why.
      const failed = replies[fit + 1];
      const step = shown.page ? shown.page.step + 1 : fit + 1;
      wiz.later[fit] = answers[fit];
      const text = failed instanceof Error
        ? failed.message.replace(/^answer \d+: /, '') : failed.state === 'question'
          ? 'the calibration details it needs are missing' : '';
      shown = Object.assign({}, shown, {
        messages: (failed instanceof Error ? [] : failed.messages || []).concat([{
          title: 'This link no longer fits the catalogue',
          text: 'Redo step ' + step + (text ? ': ' + text : '') +
            '. The steps before it are as the link gave them.' }]) });
      remember(part, wiz.answers, true);
    } else if (shown.state === 'result') {
      wiz.final = wiz.answers.pop();
      wiz.finalPage = wiz.pages.pop();
    }
    show(shown);
  }

  // Sends the answers and shows where they lead; `before` sees the reply first (to move the
  // wizard's state on before the page that comes is shown).
  async function request(answers, before) {
    const run = ++wiz.run;
    setBusy(true);
    try {
      const answer = await wizardRequest(wiz.part, answers);
      if (run !== wiz.run) return null;
      if (before) before(answer);
      return show(answer);
    } catch (error) {
      if (run === wiz.run) showMessages([{ title: 'Error', text: error.message }]);
      return null;
    } finally {
      if (run === wiz.run) setBusy(false);
    }
  }

  function setBusy(busy) {
    for (const id of ['wizard-next', 'wizard-back', 'question-ok', 'result-copy', 'result-back']) {
      $(id).disabled = busy || ($(id).dataset.off === 'true');
    }
  }

  function showMessages(messages) {
    const box = $('wizard-messages');
    clear(box);
    for (const message of messages || []) {
      const text = el('span');
      setLines(text, message.text);
      box.append(el('div', { class: 'message' },
        el('strong', {}, (message.title || 'ZELT Price List') + ': '), text));
    }
  }

  function show(answer) {
    showMessages(answer.messages);
    $('wizard-page').hidden = true;
    $('wizard-question').hidden = true;
    $('wizard-result').hidden = true;
    $('wizard-total').hidden = answer.state === 'result';
    if (answer.state === 'result') {
      showResult(answer.result);
    } else if (answer.state === 'closed') {
      showMessages(answer.messages.concat([{ title: 'Order wizard', text: answer.status }]));
    } else {
      showPage(answer.page);
      if (answer.state === 'question') showQuestion(answer.question);
    }
    return answer;
  }

  function optionLabel(option, id) {
    const label = el('label', { for: id }, option.text);
    if (option.price) label.append(' ', el('span', { class: 'price' }, option.price));
    return label;
  }

  function choiceGroup(group, type, name) {
    const set = el('fieldset', { class: 'choices' }, el('legend', {}, group.caption || 'Options'));
    for (const option of group.options) {
      const id = name + '-' + option.record;
      const input = el('input', { type, id, name, value: option.record, checked: option.selected });
      const row = el('div', { class: 'choice' }, input, optionLabel(option, id));
      if (option.help) {
        const helpId = id + '-help';
        input.setAttribute('aria-describedby', helpId);
        row.append(el('p', { class: 'option-help', id: helpId }, option.help));
      }
      set.append(row);
    }
    return set;
  }

  function pageOptions(page) {
    const groups = (page.list ? [page.list] : []).concat(page.groups || [],
      page.checks ? [page.checks] : []);
    return groups.flatMap((group) => group.options.map((option) =>
      Object.assign({ caption: group.caption || 'Options' }, option)));
  }

  // Cents of the options an answer chose on a page.
  function chosenCents(page, choose) {
    return pageOptions(page).filter((option) => choose.includes(option.record))
      .reduce((sum, option) => sum + cents(option.price), 0);
  }

  // The base price and the options chosen so far, the page on show as it is ticked now.
  function showTotal() {
    const page = wiz.page;
    if (!page) return;
    let total = cents(page.basePrice);
    wiz.pages.forEach((passed, i) => {
      total += chosenCents(passed, wiz.answers[i].choose || []);
    });
    total += chosenCents(page, ticked());
    setText($('wizard-total-amount'), moneyText(total));
  }

  function showPage(page) {
    wiz.page = page;
    $('wizard-page').hidden = false;
    setText($('wizard-title'), 'Order wizard: ' + wiz.part + ', step ' + (page.step + 1));
    setText($('wizard-description'), page.description);
    setText($('wizard-base'), page.basePrice);
    // The wizard's note on the functional grouping speaks of its window's decipher button; the
    // page says what it means here.
    $('wizard-menu').hidden = !page.menu;
    setText($('wizard-menu'), page.menu ? 'This product asks for its functional grouping ' +
      'first. Choose one: options that do not fit it are not offered on the later pages.' : '');
    const controls = $('wizard-controls');
    clear(controls);
    if (page.list) controls.append(choiceGroup(page.list, 'radio', 'list'));
    page.groups.forEach((group, i) => controls.append(choiceGroup(group, 'radio', 'group' + i)));
    if (page.checks) {
      controls.append(choiceGroup(Object.assign({}, page.checks, {
        caption: page.checks.caption || 'Options' }), 'checkbox', 'checks'));
    }
    if (page.typeIn) {
      const t = page.typeIn;
      controls.append(el('fieldset', { class: 'choices' }, el('legend', {}, t.caption),
        el('label', { for: 'typein' }, t.text + ' (' + t.min + ' to ' + t.max + ')'),
        el('input', { id: 'typein', type: 'number', inputmode: 'numeric', min: t.min, max: t.max,
          step: 1, value: t.value.trim(), required: true, 'aria-describedby': 'typein-error' }),
        el('p', { id: 'typein-error', class: 'field-error', 'aria-live': 'assertive' })));
    }
    offerLaterAnswer(page);
    setText($('wizard-help'), page.help);
    // The step is in the heading; the wizard's own status line says it again ("Step; 2").
    setText($('wizard-status'), /^Step; ?\d+$/.test(page.status) ? '' : page.status);
    $('wizard-back').dataset.off = String(!page.back);
    $('wizard-next').dataset.off = String(!page.forwardEnabled);
    setText($('wizard-next'), page.forward);
    setBusy(false);
    showTotal();
    $('wizard-title').focus();
  }

  // A page left by Back shows the answers it had.
  function offerLaterAnswer(page) {
    const earlier = wiz.later[wiz.answers.length];
    if (!earlier) return;
    const choose = earlier.choose || [];
    const boxes = $('wizard-controls').querySelectorAll('input[type=checkbox]');
    boxes.forEach((box) => { box.checked = choose.includes(Number(box.value)); });
    for (const record of choose) {
      const input = $('wizard-controls').querySelector('input[value="' + Number(record) + '"]');
      if (input) input.checked = true;
    }
    if (earlier.typeIn !== undefined && $('typein')) $('typein').value = earlier.typeIn;
  }

  // What is ticked on the page on show.
  function ticked() {
    const choose = [];
    $('wizard-controls').querySelectorAll('input[type=radio], input[type=checkbox]')
      .forEach((input) => { if (input.checked) choose.push(Number(input.value)); });
    return choose;
  }

  // The answer of the page on show; null when a typed number is refused (said beside its box).
  function collect() {
    const answer = { choose: ticked() };
    const typeIn = $('typein');
    if (typeIn) {
      const t = wiz.page.typeIn;
      const text = typeIn.value.trim();
      const number = Number(text);
      if (!/^-?[0-9]+$/.test(text) || number < t.min || number > t.max) {
        fieldError(typeIn, $('typein-error'), 'Type a whole number from ' + t.min + ' to ' +
          t.max + '.');
        typeIn.focus();
        return null;
      }
      fieldError(typeIn, $('typein-error'), '');
      answer.typeIn = number;
    }
    return answer;
  }

  async function next(answer) {
    const page = wiz.page;
    answer.details = Object.assign({}, wiz.details);
    if (!Object.keys(answer.details).length) delete answer.details;
    await request(wiz.answers.concat([answer]), (reply) => {
      if (reply.state === 'question') {
        wiz.pending = answer;
      } else if (reply.state === 'result') {
        wiz.final = answer;
        wiz.finalPage = page;
        wiz.later[wiz.answers.length] = undefined;
        remember(wiz.part, wiz.answers.concat([answer]), false);
      } else if (reply.state === 'page' && reply.page.step > page.step) {
        // The page was passed; a refusal leaves the wizard on it for another answer.
        wiz.later[wiz.answers.length] = undefined;
        wiz.pages.push(page);
        wiz.answers.push(answer);
        remember(wiz.part, wiz.answers, false);
      }
    });
  }

  function showQuestion(question) {
    $('wizard-question').hidden = false;
    $('wizard-page').hidden = true;
    setText($('question-title'), question.title);
    setLines($('question-prompt'), question.prompt);
    const fields = $('question-fields');
    clear(fields);
    question.labels.forEach((label, i) => {
      const id = 'question-' + i;
      fields.append(el('div', { class: 'field' }, el('label', { for: id }, label),
        el('input', { id, type: 'text', value: question.texts[i] || '', maxlength: 1000,
          autocomplete: 'off' })));
    });
    wiz.question = question;
    $('question-0').focus();
  }

  // The result's option lines as rows of heading, choice and price: a line begins with the
  // heading of the group its option was chosen in; calibration lines are indented.
  function resultRows(result) {
    const pages = wiz.pages.concat(wiz.finalPage ? [wiz.finalPage] : []);
    const options = pages.flatMap(pageOptions);
    const chosen = new Set(wiz.answers.concat(wiz.final ? [wiz.final] : [])
      .flatMap((answer) => answer.choose || []));
    const headings = new Set(options.map((option) => option.caption));
    for (const page of pages) {
      if (page.typeIn) headings.add(page.typeIn.caption);
    }
    const labels = new Set(wiz.question ? wiz.question.labels : []);
    const priceLine = result.lines.findIndex((line, i) => i > 1 && /^Price:/.test(line));
    const lines = result.lines.slice(2, priceLine < 0 ? undefined : priceLine);
    return lines.map((line) => {
      const detail = /^ {2}/.test(line);
      const text = line.trim();
      let heading = '';
      for (const candidate of detail ? labels : headings) {
        if (candidate && text.startsWith(candidate) && candidate.length > heading.length &&
            /^[ \t]/.test(text.slice(candidate.length))) heading = candidate;
      }
      const choice = heading ? text.slice(heading.length).trim() : text;
      const option = options.find((o) => chosen.has(o.record) && o.caption === heading &&
        o.text === choice);
      return { heading, choice, price: option ? option.price : '', detail };
    });
  }

  function showResult(result) {
    $('wizard-result').hidden = false;
    $('wizard-page').hidden = true;
    wiz.result = result;
    setText($('wizard-title'), 'Order wizard: ' + wiz.part + ', your configuration');
    setText($('result-description'), result.lines[0] || '');
    setText($('result-code'), result.orderCode);
    setText($('result-price'), result.priceText);
    const body = $('result-options');
    clear(body);
    for (const row of resultRows(result)) {
      body.append(el('tr', { class: row.detail ? 'detail' : null },
        el('th', { scope: 'row' }, row.heading), el('td', {}, row.choice),
        el('td', { class: 'money' }, row.price)));
    }
    const lines = $('result-lines');
    clear(lines);
    for (const line of result.lines) lines.append(el('li', {}, line));
    const notes = $('result-notes');
    clear(notes);
    for (const note of result.notes || []) notes.append(el('li', {}, note));
    $('result-quantity').value = '1';
    fieldError($('result-quantity'), $('result-quantity-error'), '');
    setText($('result-status'),
      'Copy puts the order lines on the clipboard, ready to paste into an e-mail or a document.');
    $('wizard-title').focus();
  }

  async function copyText(text, status, done) {
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      // Without the clipboard API (an older browser, a page not from this machine):
      // copy through a selected text area.
      const area = el('textarea', { class: 'offscreen', readonly: true });
      area.value = text;
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    setText(status, done);
  }

  function copyResult() {
    copyText(wiz.result.lines.join('\r\n') + '\r\n', $('result-status'),
      'The wizard result is on the Clipboard ready for use.');
  }

  function copyCode() {
    copyText(wiz.result.orderCode, $('result-status'),
      'The order code ' + wiz.result.orderCode + ' is on the clipboard.');
  }

  function copyLink() {
    copyText(location.href, $('result-status'),
      'The link to this configuration is on the clipboard.');
  }

  async function back() {
    if (!wiz.answers.length) return;
    // The page left keeps what was ticked on it, for when the wizard comes back to it.
    const leaving = { choose: ticked() };
    if ($('typein') && /^-?[0-9]+$/.test($('typein').value.trim())) {
      leaving.typeIn = Number($('typein').value.trim());
    }
    wiz.later[wiz.answers.length] = leaving;
    const left = wiz.answers.pop();
    wiz.pages.pop();
    wiz.later[wiz.answers.length] = left;
    remember(wiz.part, wiz.answers, false);
    await request(wiz.answers);
  }

  function resultBack() {
    wiz.later[wiz.answers.length] = wiz.final;
    wiz.final = null;
    remember(wiz.part, wiz.answers, false);
    request(wiz.answers);
  }

  // --- The quote: the lines kept in this browser; every price shown, and the PDF and CSV,
  // are made by the server from the catalogue. ---

  function quoteLines() {
    try {
      const lines = JSON.parse(localStorage.getItem(QUOTE_KEY) || '[]');
      return Array.isArray(lines) ? lines.filter((l) => l && typeof l.part === 'string') : [];
    } catch (error) {
      return [];
    }
  }

  function saveQuoteLines(lines) {
    try {
      localStorage.setItem(QUOTE_KEY, JSON.stringify(lines));
    } catch (error) {
      setText($('quote-status'), 'This browser does not keep the quote: ' + error.message);
    }
    showQuote();
  }

  // What the server is sent for the lines: the product and answers, or the part, and quantity.
  function quoteRequest(lines) {
    const body = {
      lines: lines.map((line) => Object.assign({ part: line.part, quantity: line.quantity },
        line.answers ? { answers: line.answers } : {})),
    };
    for (const key of ['customer', 'reference']) {
      const text = $('quote-' + key).value.trim();
      if (text) body[key] = text;
    }
    return body;
  }

  function addToQuote(line, input, message) {
    const read = readQuantity(input.value);
    if (read.error) {
      fieldError(input, message, read.error);
      input.focus();
      return false;
    }
    fieldError(input, message, '');
    saveQuoteLines(quoteLines().concat([Object.assign(line, { quantity: read.quantity })]));
    return true;
  }

  function addResultToQuote() {
    const added = addToQuote({ part: wiz.part, answers: wiz.answers.concat([wiz.final]),
      orderCode: wiz.result.orderCode }, $('result-quantity'), $('result-quantity-error'));
    if (added) setText($('result-status'), wiz.result.orderCode + ' is added to your quote.');
  }

  function addPartToQuote() {
    const added = addToQuote({ part: currentPart, orderCode: currentPart },
      $('product-quantity'), $('product-quantity-error'));
    if (added) setText($('product-status'), currentPart + ' is added to your quote.');
  }

  let quoteRun = 0;

  // The lines as the server prices them now.
  async function showQuote() {
    const lines = quoteLines();
    const run = ++quoteRun;
    $('quote-empty').hidden = lines.length > 0;
    $('quote-table').hidden = lines.length === 0;
    for (const id of ['quote-pdf', 'quote-csv', 'quote-clear']) $(id).disabled = !lines.length;
    const body = $('quote-lines');
    clear(body);
    setText($('quote-total'), '');
    if (!lines.length) return;
    let priced = null;
    let problem = '';
    try {
      priced = await postJson('/api/quote', quoteRequest(lines));
    } catch (error) {
      problem = error.message;
    }
    if (run !== quoteRun) return;
    setText($('quote-status'), problem
      ? 'The quote cannot be priced: ' + problem + '. Change or remove that line.' : '');
    lines.forEach((line, i) => {
      const made = priced ? priced.lines[i] : null;
      const quantityId = 'quote-quantity-' + i;
      const errorId = quantityId + '-error';
      const quantity = el('input', { id: quantityId, type: 'text', inputmode: 'numeric',
        value: line.quantity, class: 'quantity', 'aria-describedby': errorId,
        autocomplete: 'off' });
      const error = el('p', { id: errorId, class: 'field-error', 'aria-live': 'assertive' });
      quantity.addEventListener('change', () => {
        const read = readQuantity(quantity.value);
        if (read.error) {
          fieldError(quantity, error, read.error);
          return;
        }
        const all = quoteLines();
        if (all[i]) all[i].quantity = read.quantity;
        saveQuoteLines(all);
      });
      const remove = el('button', { type: 'button', class: 'small' }, 'Remove');
      remove.setAttribute('aria-label', 'Remove ' + (made ? made.orderCode : line.orderCode));
      remove.addEventListener('click', () => {
        const all = quoteLines();
        all.splice(i, 1);
        saveQuoteLines(all);
        $('quote-title').focus();
      });
      const label = el('label', { for: quantityId, class: 'offscreen' },
        'Quantity of ' + (made ? made.orderCode : line.orderCode));
      body.append(el('tr', {},
        el('th', { scope: 'row', class: 'code' },
          made ? made.orderCode : line.orderCode || line.part),
        el('td', { class: 'desc' }, made ? made.description : ''),
        el('td', {}, label, quantity, error),
        el('td', { class: 'money unit' }, made ? moneyText(cents(made.unitPrice)) : ''),
        el('td', { class: 'money' }, made ? moneyText(cents(made.lineTotal)) : ''),
        el('td', {}, remove)));
    });
    setText($('quote-total'), priced ? moneyText(cents(priced.total)) : '');
  }

  async function downloadQuote(format) {
    const lines = quoteLines();
    if (!lines.length) return;
    setText($('quote-status'), 'Making the ' + format.toUpperCase() + '…');
    try {
      const response = await fetch('/api/quote?format=' + format, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(quoteRequest(lines)),
      });
      if (!response.ok) {
        const body = await response.json().catch(() => ({}));
        throw new Error(body.error || 'The server answered ' + response.status);
      }
      const blob = await response.blob();
      const link = el('a', { href: URL.createObjectURL(blob), download: 'quote.' + format,
        class: 'offscreen' });
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      setText($('quote-status'), 'The quote is downloaded as quote.' + format + '.');
    } catch (error) {
      setText($('quote-status'), 'The quote cannot be made: ' + error.message);
    }
  }

  // --- Decipher an order code ---

  let explained = null;

  async function decipher(event) {
    event.preventDefault();
    const part = $('decipher-part').value.trim();
    const code = $('decipher-suffix').value.trim();
    const message = $('decipher-message');
    const lines = $('decipher-lines');
    clear(lines);
    clear($('decipher-positions'));
    $('decipher-table').hidden = true;
    $('decipher-edit').hidden = true;
    setText(message, '');
    explained = null;
    if (!part || !code) {
      setText(message, 'Enter a part number and the order code (whole, or its suffix).');
      return;
    }
    try {
      const explanation = await postJson('/api/explain', { part, code });
      const x = explanation.explanation;
      const answer = await postJson('/api/decode', { part: x.part, suffix: x.entered });
      for (const line of answer.lines) lines.append(el('li', {}, line));
      const notes = [];
      if (!x.separator.ok) {
        notes.push('Between the part number and the suffix stands "' + x.separator.entered +
          '"; this product has "' + x.separator.expected + '" there.');
      }
      if (x.extra) notes.push('"' + x.extra + '" is past the end of the product\'s suffix.');
      setLines(message, notes.concat([answer.message ? answer.message.replace(/\n+$/, '')
        : answer.same ? 'The order code ' + answer.rebuilt + ' is rebuilt unchanged.'
          : 'The wizard could not rebuild this order code.']).join('\n'));
      const rows = $('decipher-positions');
      x.positions.forEach((position, i) => {
        const good = position.status === 'ok' || position.status === 'typed';
        rows.append(el('tr', { class: good ? null : 'wrong' },
          el('td', {}, String(position.position)),
          el('td', { class: 'code' }, position.entered),
          el('td', {}, el('strong', {}, position.heading), ' ',
            el('span', { class: 'status-name' }, position.status), el('br'),
            explanation.meanings[i] || '')));
      });
      $('decipher-table').hidden = x.positions.length === 0;
      explained = x;
      $('decipher-edit').hidden = false;
    } catch (error) {
      setText(message, error.message);
    }
  }

  // Walks the wizard of a deciphered code page by page, choosing on each page what the code
  // chose, and opens it where the walk ends: the result, or the page that needs the user.
  async function editDeciphered() {
    if (!explained) return;
    const x = explained;
    const records = new Set();
    const typed = [];
    for (const p of x.positions) {
      if (p.option) records.add(p.option.record);
      if (p.replacement) records.add(p.replacement.record);
      if (p.status === 'typed' && p.number !== undefined) typed.push(p);
    }
    const answers = [];
    setText($('decipher-message'), 'Opening the wizard on this code…');
    try {
      let reply = await wizardRequest(x.part, answers);
      for (let pages = 0; pages < 20 && reply.state === 'page'; ++pages) {
        const page = reply.page;
        const answer = { choose: [] };
        for (const group of (page.list ? [page.list] : []).concat(page.groups)) {
          const option = group.options.find((o) => records.has(o.record)) ||
            group.options.find((o) => o.selected);
          if (option) answer.choose.push(option.record);
        }
        if (page.checks) {
          for (const option of page.checks.options) {
            if (records.has(option.record)) answer.choose.push(option.record);
          }
        }
        if (page.typeIn) {
          const match = typed.find((p) => p.heading === page.typeIn.caption) ||
            (typed.length === 1 ? typed[0] : null);
          answer.typeIn = match ? match.number : Number(page.typeIn.value.trim());
        }
        const after = await wizardRequest(x.part, answers.concat([answer]));
        if (after.state === 'page' && after.page.step <= page.step) break;
        if (after.state !== 'page' && after.state !== 'result') break;
        answers.push(answer);
        reply = after;
      }
    } catch (error) {
      setText($('decipher-message'), error.message);
      return;
    }
    setText($('decipher-message'), '');
    remember(x.part, answers, false);
    showProduct(x.part, answers);
  }

  // --- Wiring ---

  function fromAddress() {
    const state = stateOfAddress();
    if (!state) return;
    if (state.part === currentPart && !$('wizard').hidden) {
      startWizard(state.part, state.answers);
    } else {
      showProduct(state.part, state.answers);
    }
  }

  async function typeBoxes() {
    try {
      const answer = await api('/api/types');
      const offered = (answer.types || []).filter((type) => type.include);
      if (offered.length) {
        TYPES = offered.map((type) => [String(type.code), type.include, Boolean(type.ticked)]);
      }
    } catch (error) {
      // A server without the table: the page's own.
    }
    const types = $('types');
    for (const [code, caption, ticked] of TYPES) {
      const id = 'type-' + code;
      types.append(el('span', { class: 'type' },
        el('input', { type: 'checkbox', id, value: code, checked: ticked }),
        el('label', { for: id }, caption)));
    }
    guide(0);
  }

  function init() {
    $('types').addEventListener('change', () => guide(0));
    $('search').addEventListener('input', searchSoon);
    steps.forEach((id, i) => $(id).addEventListener('change', () => guide(i + 1)));
    $('wizard-start').addEventListener('click', () => {
      remember(currentPart, [], false);
      wiz.later = [];
      startWizard(currentPart, []);
    });
    $('wizard-page').addEventListener('submit', (event) => {
      event.preventDefault();
      const answer = collect();
      if (answer) next(answer);
    });
    $('wizard-controls').addEventListener('change', showTotal);
    $('wizard-back').addEventListener('click', back);
    $('result-back').addEventListener('click', resultBack);
    $('result-copy').addEventListener('click', copyResult);
    $('result-copy-code').addEventListener('click', copyCode);
    $('result-link').addEventListener('click', copyLink);
    $('result-add-form').addEventListener('submit', (event) => {
      event.preventDefault();
      addResultToQuote();
    });
    $('product-add-form').addEventListener('submit', (event) => {
      event.preventDefault();
      addPartToQuote();
    });
    $('wizard-question').addEventListener('submit', (event) => {
      event.preventDefault();
      const texts = wiz.question.labels.map((_, i) => $('question-' + i).value);
      wiz.details[wiz.question.record] = texts;
      const answer = wiz.pending;
      wiz.pending = null;
      next(answer);
    });
    $('question-cancel').addEventListener('click', () => {
      wiz.pending = null;
      $('wizard-question').hidden = true;
      $('wizard-page').hidden = false;
      $('wizard-next').focus();
    });
    $('decipher-form').addEventListener('submit', decipher);
    $('decipher-edit').addEventListener('click', editDeciphered);
    $('quote-pdf').addEventListener('click', () => downloadQuote('pdf'));
    $('quote-csv').addEventListener('click', () => downloadQuote('csv'));
    $('quote-clear').addEventListener('click', () => saveQuoteLines([]));
    window.addEventListener('popstate', fromAddress);
    window.addEventListener('storage', (event) => { if (event.key === QUOTE_KEY) showQuote(); });
    typeBoxes();
    showQuote();
    fromAddress();
  }

  document.addEventListener('DOMContentLoaded', init);
})();
