"use strict";
// The station's live picture, read-only. Frames arrive over a WebSocket as
// one binary message each: a 4-byte little-endian length, a JSON
// description (geometry, the head's read-outs), then the JPEG picture. The
// station's state arrives as JSON text messages.
(function () {
  const zh = (navigator.language || "").toLowerCase().startsWith("zh");
  const T = zh ? {
    wait: "连接中…", live: "实时", nohead: "无声纳", playback: "回放", lost: "与工作站的连接已断开",
    refused: "拒绝访问：需要访问令牌", full: "观看者已满（最多 8 个），稍后重试",
    range: "量程", frequency: "频率", heading: "航向", pitch: "俯仰", roll: "横滚", depth: "深度",
    temperature: "温度", fps: "帧/秒", ago: "前", noFrame: "尚无图像", reconnect: "正在重新连接…",
    bearing: "方位", distance: "距离",
  } : {
    wait: "Connecting…", live: "Live", nohead: "No head", playback: "Playback", lost: "Connection to the station lost",
    refused: "Access refused: the access token is missing or wrong", full: "Too many viewers (at most 8); retrying",
    range: "Range", frequency: "Frequency", heading: "Heading", pitch: "Pitch", roll: "Roll", depth: "Depth",
    temperature: "Temperature", fps: "fps", ago: "ago", noFrame: "No picture yet", reconnect: "Reconnecting…",
    bearing: "Bearing", distance: "Range",
  };
  document.documentElement.lang = zh ? "zh-CN" : "en";

  const token = new URLSearchParams(location.search).get("token") || "";
  const $ = (id) => document.getElementById(id);
  const canvas = $("picture");
  const ctx = canvas.getContext("2d");
  const stateEl = $("state"), deviceEl = $("device"), rateEl = $("rate"), ageEl = $("age");
  const readoutEl = $("readout"), noticeEl = $("notice"), footerEl = $("readouts");

  let station = { connected: false, playing: false, frequency: 0 };
  let link = "wait";           // wait, open, lost, refused, full
  let picture = null;          // the newest decoded picture
  let meta = null;             // its description
  let decoding = false, queued = null;
  let lastFrameAt = 0;
  const arrivals = [];         // arrival times of the last frames, for the rate
  let pointer = null;          // {x, y} in CSS pixels of the stage
  let retry = 1000;

  function state() {
    if (link !== "open") return link;
    if (station.playing) return "playback";
    if (station.connected || performance.now() - lastFrameAt < 3000) return "live";
    return "nohead";
  }

  // Where the picture lies on the canvas, in CSS pixels: fitted, aspect kept.
  function pictureRect() {
    if (!picture) return null;
    const w = canvas.clientWidth, h = canvas.clientHeight;
    const s = Math.min(w / picture.width, h / picture.height);
    const dw = picture.width * s, dh = picture.height * s;
    return { x: (w - dw) / 2, y: (h - dh) / 2, width: dw, height: dh, scale: s };
  }

  function draw() {
    const dpr = window.devicePixelRatio || 1;
    const cw = Math.round(canvas.clientWidth * dpr), ch = Math.round(canvas.clientHeight * dpr);
    if (canvas.width !== cw || canvas.height !== ch) { canvas.width = cw; canvas.height = ch; }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = "#001d41";
    ctx.fillRect(0, 0, cw, ch);
    const r = pictureRect();
    if (r) {
      ctx.imageSmoothingQuality = "high";
      ctx.drawImage(picture, r.x * dpr, r.y * dpr, r.width * dpr, r.height * dpr);
    }
    showReadout();
  }

  // Range and bearing of a point of the stage, from the frame's geometry.
  function rangeBearing(px, py) {
    const r = pictureRect();
    if (!r || !meta || !meta.geometry || !(meta.geometry.pixelsPerMetre > 0)) return null;
    const g = meta.geometry;
    const ix = (px - r.x) / r.scale, iy = (py - r.y) / r.scale;
    if (ix < 0 || iy < 0 || ix > picture.width || iy > picture.height) return null;
    const dx = ix * g.width / picture.width, dy = iy * g.height / picture.height;
    const x = (dx - g.originX) / g.pixelsPerMetre * (g.mirrorHor ? -1 : 1);
    const y = (g.originY - dy) / g.pixelsPerMetre * (g.mirrorVec ? -1 : 1);
    const range = Math.hypot(x, y), bearing = Math.atan2(x, y) * 180 / Math.PI;
    // Only inside the fan (half a pixel of slack at its edges): beyond the
    // range or the opening there is no echo to read.
    const maxRange = meta.head && meta.head.range;
    if (maxRange > 0 && range > maxRange + 0.5 / g.pixelsPerMetre) return null;
    const half = g.openingAngle / 2 + 0.5 / g.pixelsPerMetre / Math.max(range, 1e-9) * 180 / Math.PI;
    if (g.openingAngle > 0 && g.openingAngle < 360 && Math.abs(bearing) > half) return null;
    return { range: range, bearing: bearing };
  }

  function showReadout() {
    const rb = pointer && rangeBearing(pointer.x, pointer.y);
    if (!rb) { readoutEl.hidden = true; return; }
    readoutEl.textContent = T.distance + " " + rb.range.toFixed(2) + " m  " + T.bearing + " " + rb.bearing.toFixed(1) + "°";
    readoutEl.hidden = false;
    const stage = canvas.getBoundingClientRect();
    const w = readoutEl.offsetWidth, h = readoutEl.offsetHeight;
    // Beside the pointer, above a finger so that it is not hidden under it.
    let x = pointer.x + 14, y = pointer.y - h - 14;
    if (x + w > stage.width) x = pointer.x - w - 14;
    if (y < 0) y = pointer.y + 14;
    readoutEl.style.left = Math.max(0, x) + "px";
    readoutEl.style.top = Math.max(0, y) + "px";
  }

  function fixed(v, n) { return typeof v === "number" && isFinite(v) ? v.toFixed(n) : "–"; }

  function showReadouts() {
    const h = (meta && meta.head) || {};
    const items = [
      [T.range, fixed(h.range, 1) + " m"],
      [T.frequency, station.frequency > 0 ? fixed(station.frequency, 0) + " kHz" : "–"],
      [T.heading, fixed(h.heading, 1) + "°"],
      [T.pitch, fixed(h.pitch, 1) + "°"],
      [T.roll, fixed(h.roll, 1) + "°"],
      [T.depth, fixed(h.depth, 2) + " m"],
      [T.temperature, fixed(h.temperature, 1) + " °C"],
    ];
    footerEl.replaceChildren(...items.map(([k, v]) => {
      const s = document.createElement("span");
      const b = document.createElement("b");
      b.textContent = k;
      s.append(b, v);
      return s;
    }));
    deviceEl.textContent = h.device || "";
  }

  function showState() {
    const s = state();
    stateEl.className = "state " + s;
    stateEl.textContent = T[s];
    document.body.dataset.state = s;
    let notice = "";
    if (s === "refused" || s === "full") notice = T[s];
    else if (s === "lost") notice = T.lost + " — " + T.reconnect;
    else if (!picture && link === "open") notice = T.noFrame;
    noticeEl.textContent = notice;
    noticeEl.hidden = !notice;
    const now = performance.now();
    while (arrivals.length && now - arrivals[0] > 2000) arrivals.shift();
    const rate = arrivals.length > 1 ? (arrivals.length - 1) * 1000 / (arrivals[arrivals.length - 1] - arrivals[0]) : 0;
    rateEl.textContent = fixed(rate, 1) + " " + T.fps;
    ageEl.textContent = lastFrameAt ? fixed((now - lastFrameAt) / 1000, 1) + " s " + T.ago : "";
  }

  function onFrame(buffer) {
    const view = new DataView(buffer);
    if (buffer.byteLength < 4) return;
    const n = view.getUint32(0, true);
    if (4 + n > buffer.byteLength) return;
    const description = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, n)));
    const blob = new Blob([new Uint8Array(buffer, 4 + n)], { type: "image/jpeg" });
    const now = performance.now();
    arrivals.push(now);
    lastFrameAt = now;
    // Decoding one at a time; a frame that arrives meanwhile replaces the
    // one waiting, so the page shows the newest and never falls behind.
    queued = { description, blob };
    if (!decoding) decodeNext();
  }

  function decodeNext() {
    if (!queued) return;
    const { description, blob } = queued;
    queued = null;
    decoding = true;
    createImageBitmap(blob).then((bitmap) => {
      if (picture && picture.close) picture.close();
      picture = bitmap;
      meta = description;
      window.orvView.frames++;
      draw();
      showReadouts();
      showState();
    }).catch(() => {}).finally(() => { decoding = false; decodeNext(); });
  }

  function connect() {
    link = "wait";
    showState();
    const ws = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/ws?token=" + encodeURIComponent(token));
    ws.binaryType = "arraybuffer";
    ws.onopen = () => { link = "open"; retry = 1000; showState(); };
    ws.onmessage = (e) => {
      if (typeof e.data === "string") {
        try { station = Object.assign(station, JSON.parse(e.data)); } catch (err) { return; }
        showReadouts();
        showState();
      } else {
        onFrame(e.data);
      }
    };
    ws.onclose = () => {
      // Why? The station says whether the token is wrong or the view is
      // full; no answer at all means the station is gone.
      fetch("state?token=" + encodeURIComponent(token), { cache: "no-store" })
        .then((r) => r.status === 401 ? "refused" : r.status === 503 ? "full" : "lost")
        .catch(() => "lost")
        .then((why) => {
          link = why;
          showState();
          setTimeout(connect, retry);
          retry = Math.min(retry * 2, why === "lost" ? 4000 : 10000);
        });
    };
  }

  function track(e) {
    const stage = canvas.getBoundingClientRect();
    pointer = { x: e.clientX - stage.left, y: e.clientY - stage.top };
    showReadout();
  }
  canvas.addEventListener("pointermove", track);
  canvas.addEventListener("pointerdown", track);
  canvas.addEventListener("pointerleave", (e) => { if (e.pointerType === "mouse") { pointer = null; showReadout(); } });
  window.addEventListener("resize", draw);

  // For viewers that check the page from outside (tests): where the picture
  // lies, and what the read-out says for a point.
  window.orvView = {
    frames: 0,
    state,
    pictureRect: () => {
      const r = pictureRect(), c = canvas.getBoundingClientRect();
      return r && { x: c.left + r.x, y: c.top + r.y, width: r.width, height: r.height,
        imageWidth: picture.width, imageHeight: picture.height, seq: meta.seq };
    },
    rangeBearing: (x, y) => { const c = canvas.getBoundingClientRect(); return rangeBearing(x - c.left, y - c.top); },
    readout: () => readoutEl.hidden ? "" : readoutEl.textContent,
  };

  setInterval(showState, 250);
  showReadouts();
  connect();
})();
