// The HTML view's own page script: syntax highlighting, diff blocks, copy
// buttons, click-to-deselect and the top fade. Runs after the content; the
// button labels come from the body's data-vl-copy and data-vl-copied.
'use strict';

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// The changed middle of two strings: the common prefix, then the common
// suffix (never overlapping the prefix); end-exclusive ranges.
function charDiff(oldStr, newStr) {
  var i = 0;
  var max = Math.min(oldStr.length, newStr.length);
  while (i < max && oldStr[i] === newStr[i]) i++;
  var oldEnd = oldStr.length;
  var newEnd = newStr.length;
  while (oldEnd > i && newEnd > i && oldStr[oldEnd - 1] === newStr[newEnd - 1]) {
    oldEnd--;
    newEnd--;
  }
  return {oldStart: i, oldEnd: oldEnd, newStart: i, newEnd: newEnd};
}

// Wraps the text characters start..end (tags not counted, an entity counted
// as one character) of highlighted HTML in a span of class cls.
function wrapHtmlRange(html, start, end, cls) {
  if (start >= end) return html;
  var out = '';
  var pos = 0;
  var open = false;
  var i = 0;
  while (i < html.length) {
    var ch = html[i];
    if (ch === '<') {
      var close = html.indexOf('>', i);
      if (close < 0) close = html.length - 1;
      out += html.slice(i, close + 1);
      i = close + 1;
      continue;
    }
    if (pos === start && !open) {
      out += '<span class="' + cls + '">';
      open = true;
    }
    if (pos === end && open) {
      out += '</span>';
      open = false;
    }
    var length = 1;
    if (ch === '&') {
      var semi = html.indexOf(';', i);
      if (semi > i && semi - i < 10) length = semi - i + 1;
    }
    out += html.slice(i, i + length);
    i += length;
    pos++;
  }
  if (open) out += '</span>';
  return out;
}

function highlightLine(code, lang) {
  try {
    return hljs.highlight(code, {language: lang, ignoreIllegals: true}).value;
  } catch (e) {
    return escapeHtml(code);
  }
}

function diffLine(cls, marker, html) {
  return '<span class="' + cls + '"><span class="diff-marker">' + marker + '</span>' + html + '</span>';
}

function processDiffBlock(block) {
  var lines = block.textContent.split('\n');
  var copy = lines.map(function(line) {
    if (line[0] === '+' || line[0] === '-') return ' ' + line.slice(1);
    if (line.startsWith('@@')) return line.slice(line.lastIndexOf('@@') + 2);
    return line;
  });
  var lang = 'plaintext';
  try {
    var detected = hljs.highlightAuto(copy.join('\n'));
    if (detected && detected.language) lang = detected.language;
  } catch (e) {
  }
  var out = [];
  var i = 0;
  while (i < lines.length) {
    var line = lines[i];
    if (line === '') {
      out.push('<span class="diff-line-ctx"> </span>');
      i++;
    } else if (line[0] === '-') {
      var dels = [];
      var adds = [];
      while (i < lines.length && lines[i] !== '' && lines[i][0] === '-') dels.push(lines[i++]);
      while (i < lines.length && lines[i] !== '' && lines[i][0] === '+') adds.push(lines[i++]);
      var pairs = Math.min(dels.length, adds.length);
      var ranges = [];
      for (var k = 0; k < pairs; k++) ranges.push(charDiff(dels[k].slice(1), adds[k].slice(1)));
      dels.forEach(function(del, n) {
        var html = highlightLine(del.slice(1), lang);
        if (n < pairs) html = wrapHtmlRange(html, ranges[n].oldStart, ranges[n].oldEnd, 'diff-char-del');
        out.push(diffLine('diff-line-del', '-', html));
      });
      adds.forEach(function(add, n) {
        var html = highlightLine(add.slice(1), lang);
        if (n < pairs) html = wrapHtmlRange(html, ranges[n].newStart, ranges[n].newEnd, 'diff-char-add');
        out.push(diffLine('diff-line-add', '+', html));
      });
    } else if (line[0] === '+') {
      out.push(diffLine('diff-line-add', '+', highlightLine(line.slice(1), lang)));
      i++;
    } else if (line[0] === '@') {
      out.push('<span class="diff-line-hunk">' + escapeHtml(line) + '</span>');
      i++;
    } else {
      out.push(diffLine('diff-line-ctx', escapeHtml(line[0]), highlightLine(line.slice(1), lang)));
      i++;
    }
  }
  block.innerHTML = out.join('');
}

// The highlighting pass. After a replacement (reset) code blocks are
// highlighted again; the pass at load leaves the marker attribute alone.
function highlightAll(reset) {
  if (typeof hljs === 'undefined') return;
  document.querySelectorAll('pre code').forEach(function(el) {
    var match = /language-(\w+)/.exec(el.className || '');
    if (match && match[1] === 'diff') {
      processDiffBlock(el);
      return;
    }
    if (reset) el.removeAttribute('data-highlighted');
    try {
      hljs.highlightElement(el);
    } catch (e) {
    }
  });
}

// Messages to the view go through the web channel's bridge object.
function vlPostMessage(name, body) {
  if (window.vlBridge) window.vlBridge.postMessage(name, body);
}

function copyLabel(name, fallback) {
  var label = document.body && document.body.getAttribute(name);
  return label || fallback;
}

function addCopyButtons() {
  document.querySelectorAll('pre').forEach(function(pre) {
    if (pre.querySelector('.copy-button')) return;
    var code = pre.querySelector('code');
    if (!code) return;
    var button = document.createElement('button');
    button.className = 'copy-button';
    button.textContent = copyLabel('data-vl-copy', 'Copy');
    button.addEventListener('click', function(event) {
      event.preventDefault();
      event.stopPropagation();
      // A diff block's lines are blocks of their own: its visible text keeps them apart.
      var isDiff = /(^|\s)language-diff(\s|$)/.test(code.className);
      vlPostMessage('copyCode', isDiff ? code.innerText : code.textContent);
      button.textContent = copyLabel('data-vl-copied', 'Copied');
      setTimeout(function() {
        button.textContent = copyLabel('data-vl-copy', 'Copy');
      }, 1200);
    });
    pre.appendChild(button);
  });
}

if (typeof QWebChannel !== 'undefined' && window.qt && qt.webChannelTransport) {
  new QWebChannel(qt.webChannelTransport, function(channel) {
    window.vlBridge = channel.objects.bridge;
  });
}

if (typeof hljs !== 'undefined') {
  hljs.configure({ignoreUnescapedHTML: true});
  highlightAll(false);
}
addCopyButtons();

// The top fade of a scrolling wrapper: grows with the scroll offset up to 140 px.
(function() {
  var wrap = document.getElementById('vl-fade-wrap');
  if (!wrap) return;
  function fade() {
    var t = Math.min(wrap.scrollTop / 140, 1);
    var height = 140 * t;
    var mask = t > 0 ?
        'linear-gradient(to bottom, transparent 0px, rgba(0,0,0,0.3) ' + (0.4 * height) + 'px, black ' + height +
            'px)' :
        'none';
    wrap.style.webkitMaskImage = mask;
    wrap.style.maskImage = mask;
  }
  fade();
  wrap.addEventListener('scroll', fade, {passive: true});
})();

// A plain click removes the selection (the panels never take the focus);
// a double click that selected a word keeps it.
(function() {
  var remembered = '';
  var dragged = false;
  document.addEventListener('mousedown', function() {
    var selection = window.getSelection();
    remembered = selection && !selection.isCollapsed ? selection.toString() : '';
    dragged = false;
  });
  document.addEventListener('mousemove', function(event) {
    if (event.buttons & 1) dragged = true;
  });
  document.addEventListener('mouseup', function() {
    if (dragged) return;
    setTimeout(function() {
      var selection = window.getSelection();
      if (!selection) return;
      var text = selection.toString();
      if (text && text !== remembered) return;
      if (!selection.isCollapsed) selection.removeAllRanges();
    }, 0);
  });
})();
