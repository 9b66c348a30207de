// The price list's web page: the text search, the quick selection guide, the order wizard
// page by page and the decipherer, over the server's API. Every catalogue text is put into
// the page as a text node, never read as markup.
'use strict';

(function () {
  const TYPES = [['1', 'Premier'], ['2', 'Standard'], ['3', 'Niche'], ['4', 'Traditional'],
    ['5', 'Phase Out'], ['20', 'Preferred Accessory'], ['21', 'Standard Accessory'],
    ['22', 'Phase Out Accessory']];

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

  async function api(path, options) {
    const response = await fetch(path, options);
    const type = response.headers.get('Content-Type') || '';
    const body = type.startsWith('application/json') ? await response.json() : await response.text();
    if (!response.ok) {
      const message = body && body.error ? body.error : 'The server answered ' + response.status;
      throw new Error(message);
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

  // --- Lists of products (search and guide) ---

  function productRows(list, rows) {
    clear(list);
    for (const row of rows) {
      const button = el('button', { type: 'button', class: 'row' },
        el('span', { class: 'part' }, row.part), ' ',
        el('span', { class: 'description' }, row.description));
      button.addEventListener('click', () => showProduct(row.part));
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
      const answer = await api('/api/search?q=' + encodeURIComponent(text));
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
    const params = new URLSearchParams({ types: checkedTypes() });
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

  // --- Product detail ---

  let currentPart = '';

  async function showProduct(part) {
    currentPart = part;
    $('product-empty').hidden = true;
    $('product-detail').hidden = false;
    $('wizard').hidden = true;
    setText($('product-part'), part);
    const lines = $('product-lines');
    clear(lines);
    $('wizard-start').hidden = true;
    $('product').focus();
    try {
      const answer = await api('/api/parts/' + encodeURIComponent(part));
      if (currentPart !== part) return;
      for (const line of answer.lines) lines.append(el('li', {}, line));
      if (answer.wizard) {
        $('wizard-start').hidden = false;
        startWizard(part);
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
    page: null,      // the page on show
    pending: null,   // the answer waiting for a calibration question
    details: {},     // calibration texts by record
    later: [],       // answers of pages left by Back, offered again when they come back
  };

  function startWizard(part) {
    Object.assign(wiz, { part, answers: [], page: null, pending: null, details: {}, later: [] });
    $('wizard').hidden = false;
    request(wiz.answers);
  }

  async function request(answers) {
    setBusy(true);
    try {
      const answer = await postJson('/api/wizard/' + encodeURIComponent(wiz.part), { answers });
      return show(answer);
    } catch (error) {
      showMessages([{ title: 'Error', text: error.message }]);
      return null;
    } finally {
      setBusy(false);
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
      const text = message.text.replace(/\n+$/, '');
      box.append(el('div', { class: 'message' },
        el('strong', {}, (message.title || 'ZELT Price List') + ': '),
        ...text.split('\n').flatMap((line, i) => (i ? [el('br'), line] : [line]))));
    }
  }

  function show(answer) {
    showMessages(answer.messages);
    $('wizard-page').hidden = true;
    $('wizard-question').hidden = true;
    $('wizard-result').hidden = true;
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

  function showPage(page) {
    wiz.page = page;
    $('wizard-page').hidden = false;
    setText($('wizard-title'), 'Order wizard: ' + wiz.part + ', step ' + (page.step + 1));
    setText($('wizard-description'), page.description);
    setText($('wizard-base'), page.basePrice);
    $('wizard-menu').hidden = !page.menu;
    setText($('wizard-menu'), page.menu);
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
      const hint = t.text + ' (' + t.min + ' to ' + t.max + ')';
      controls.append(el('fieldset', { class: 'choices' }, el('legend', {}, t.caption),
        el('label', { for: 'typein' }, hint),
        el('input', { id: 'typein', type: 'number', inputmode: 'numeric', min: t.min, max: t.max,
          step: 1, value: t.value.trim(), required: true })));
    }
    offerLaterAnswer(page);
    setText($('wizard-help'), page.help);
    setText($('wizard-status'), page.status);
    $('wizard-back').dataset.off = String(!page.back);
    $('wizard-next').dataset.off = String(!page.forwardEnabled);
    setText($('wizard-next'), page.forward);
    setBusy(false);
    $('wizard-title').focus();
  }

  // A page left by Back shows the answers it had.
  function offerLaterAnswer(page) {
    const earlier = wiz.later[page.step];
    if (!earlier) return;
    const boxes = $('wizard-controls').querySelectorAll('input[type=checkbox]');
    boxes.forEach((box) => { box.checked = earlier.choose.includes(Number(box.value)); });
    for (const record of earlier.choose) {
      const input = $('wizard-controls').querySelector('input[value="' + record + '"]');
      if (input) input.checked = true;
    }
    if (earlier.typeIn !== undefined && $('typein')) $('typein').value = earlier.typeIn;
  }

  function collect() {
    const choose = [];
    $('wizard-controls').querySelectorAll('input[type=radio], input[type=checkbox]')
      .forEach((input) => { if (input.checked) choose.push(Number(input.value)); });
    const answer = { choose };
    const typeIn = $('typein');
    if (typeIn) {
      const number = Math.trunc(Number(typeIn.value));
      if (typeIn.value.trim() === '' || !Number.isFinite(number)) {
        setText($('wizard-status'), 'Should be numeric');
        typeIn.focus();
        return null;
      }
      answer.typeIn = number;
    }
    return answer;
  }

  async function next(answer) {
    const step = wiz.page.step;
    answer.details = Object.assign({}, wiz.details);
    const reply = await request(wiz.answers.concat([answer]));
    if (!reply) return;
    if (reply.state === 'question') {
      wiz.pending = answer;
    } else if (reply.state === 'result') {
      wiz.final = answer;
    } else if (reply.state === 'page' && reply.page.step > step) {
      // The page was passed; a refusal leaves the wizard on it for another answer.
      wiz.answers.push(answer);
      wiz.later[step] = undefined;
    }
  }

  function showQuestion(question) {
    $('wizard-question').hidden = false;
    $('wizard-page').hidden = true;
    setText($('question-title'), question.title);
    const prompt = $('question-prompt');
    clear(prompt);
    question.prompt.split('\n').forEach((line, i) => {
      if (i) prompt.append(el('br'));
      prompt.append(line);
    });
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

  function showResult(result) {
    $('wizard-result').hidden = false;
    wiz.result = result;
    const lines = $('result-lines');
    clear(lines);
    for (const line of result.lines) lines.append(el('li', {}, line));
    setText($('result-status'),
      'Press Copy to retrieve the wizard result for use in your word processor or fax order.');
    $('result-copy').focus();
  }

  async function copyResult() {
    const text = wiz.result.lines.join('\r\n') + '\r\n';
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
    setText($('result-status'), 'The wizard result is on the Clipboard ready for use.');
  }

  async function back() {
    if (!wiz.answers.length) return;
    const left = wiz.answers.pop();
    wiz.later[wiz.answers.length] = left;
    await request(wiz.answers);
  }

  // --- Decipher an order code ---

  async function decipher(event) {
    event.preventDefault();
    const part = $('decipher-part').value.trim();
    const suffix = $('decipher-suffix').value.trim();
    const message = $('decipher-message');
    const lines = $('decipher-lines');
    clear(lines);
    setText(message, '');
    if (!part || !suffix) {
      setText(message, 'Enter a part number and the order code suffix.');
      return;
    }
    try {
      const answer = await postJson('/api/decode', { part, suffix });
      for (const line of answer.lines) lines.append(el('li', {}, line));
      setText(message, answer.message ? answer.message.replace(/\n+$/, '')
        : answer.same ? 'The order code ' + part + '-' + answer.entered + ' is rebuilt unchanged.'
          : 'The wizard could not rebuild this order code.');
    } catch (error) {
      setText(message, error.message);
    }
  }

  // --- Wiring ---

  function init() {
    const types = $('types');
    for (const [code, caption] of TYPES) {
      const id = 'type-' + code;
      types.append(el('span', { class: 'type' },
        el('input', { type: 'checkbox', id, value: code, checked: code === '1' || code === '2' }),
        el('label', { for: id }, caption)));
    }
    types.addEventListener('change', () => guide(0));
    $('search').addEventListener('input', searchSoon);
    steps.forEach((id, i) => $(id).addEventListener('change', () => guide(i + 1)));
    $('wizard-start').addEventListener('click', () => startWizard(currentPart));
    $('wizard-page').addEventListener('submit', (event) => {
      event.preventDefault();
      const answer = collect();
      if (answer) next(answer);
    });
    $('wizard-back').addEventListener('click', back);
    $('result-back').addEventListener('click', () => {
      wiz.later[wiz.answers.length] = wiz.final;
      request(wiz.answers);
    });
    $('result-copy').addEventListener('click', copyResult);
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
    guide(0);
  }

  document.addEventListener('DOMContentLoaded', init);
})();
