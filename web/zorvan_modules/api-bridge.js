'use strict';
// The first script of every page: where the game server lives, how this
// page proves who it is, and the fetch wrapper that sends root-relative asset
// and API requests to the server.
//
// Token mode: the desktop program's page is served locally, so it cannot keep
// the server's cross-site session cookie; it keeps a session token instead
// and sends it as a bearer header. A page served by the server itself (or an
// origin that cannot be parsed) uses the cookie and stores nothing.
//
// The bearer header only ever goes to the server's own origin, compared as a
// parsed origin (scheme, host, port): a text prefix would also match
// "https://server.example.evil.com" or "https://server.example@evil.com".
(function (root) {
  const TOKEN_KEY = 'zorvan_token';
  // Rewritten to the server in token mode, checked in this order.
  const PREFIXES = ['/presets/', '/upload/', '/api/', '/images/', '/avatars/'];
  // Paths whose GETs carry the token; public assets stay simple requests
  // that need no cross-origin pre-flight.
  const TOKEN_GET_PREFIXES = ['/api/', '/upload/'];
  // what the program's packaged copy also holds, for reads while offline
  const PACKAGED_PREFIXES = ['/presets/', '/images/', '/avatars/'];

  // "scheme://host[:port]" of an http(s) address, or null.
  function parseOrigin(text) {
    if (typeof text !== 'string' || text.trim() === '') return null;
    let u;
    try {
      u = new URL(text.trim());
    } catch (err) {
      return null;
    }
    if (u.protocol !== 'http:' && u.protocol !== 'https:') return null;
    if (u.username || u.password || !u.host) return null;
    return u.protocol + '//' + u.host;
  }

  // The page's own origin, as the desktop host names it (a custom scheme
  // reports "null" through URL.origin).
  function pageOriginOf(loc) {
    if (!loc || typeof loc.protocol !== 'string') return '';
    return loc.protocol + '//' + (loc.host || '');
  }

  function hasAuthorization(headers) {
    if (!headers) return false;
    if (typeof headers.has === 'function') return headers.has('authorization');
    if (Array.isArray(headers)) return headers.some((pair) => Array.isArray(pair) && String(pair[0]).toLowerCase() === 'authorization');
    if (typeof headers === 'object') return Object.keys(headers).some((k) => k.toLowerCase() === 'authorization');
    return false;
  }

  // The headers of `init` plus the bearer header, in the form they came in.
  function withBearer(headers, token) {
    const value = 'Bearer ' + token;
    if (headers && typeof headers.has === 'function' && typeof Headers === 'function') {
      const copy = new Headers(headers);
      copy.set('Authorization', value);
      return copy;
    }
    if (Array.isArray(headers)) return headers.concat([['Authorization', value]]);
    return { ...(headers || {}), Authorization: value };
  }

  // One bridge for one page. env: {serverUrl, location, storage, fetch}.
  function createBridge(env) {
    const configured = typeof env.serverUrl === 'string' ? env.serverUrl.trim().replace(/\/+$/, '') : '';
    const serverOrigin = parseOrigin(configured);
    const pageOrigin = pageOriginOf(env.location);
    const tokenMode = !!serverOrigin && serverOrigin !== pageOrigin;
    const storage = () => {
      try {
        return typeof env.storage === 'function' ? env.storage() : env.storage || null;
      } catch (err) {
        return null;
      }
    };

    const token = {
      crossSite: () => tokenMode,
      get() {
        if (!tokenMode) return '';
        try {
          const st = storage();
          const t = st ? st.getItem(TOKEN_KEY) : null;
          return typeof t === 'string' ? t : '';
        } catch (err) {
          return '';
        }
      },
      set(value) {
        if (!tokenMode || typeof value !== 'string' || value === '') return false;
        try {
          const st = storage();
          if (!st) return false;
          st.setItem(TOKEN_KEY, value);
          return true;
        } catch (err) {
          return false;
        }
      },
      clear() {
        try {
          const st = storage();
          if (st) st.removeItem(TOKEN_KEY);
        } catch (err) {}
      },
    };

    const base = serverOrigin || configured;
    const apiUrl = (path) => (base ? base + path : path);

    // Where a request goes and what it carries, or null to leave it alone.
    function route(input, init) {
      if (!tokenMode) return null;
      let text;
      if (typeof input === 'string') text = input;
      else if (typeof URL === 'function' && input instanceof URL) text = input.href;
      else return null; // request objects pass through as given
      let path;
      let url;
      if (text.startsWith('/') && !text.startsWith('//')) {
        if (!PREFIXES.some((p) => text.startsWith(p))) return null;
        path = text;
        url = serverOrigin + text;
      } else {
        let u;
        try {
          u = new URL(text);
        } catch (err) {
          return null; // relative to the page: the packaged copy answers
        }
        if (u.protocol + '//' + u.host !== serverOrigin || u.username || u.password) return null;
        path = u.pathname;
        url = text;
      }
      const options = init && typeof init === 'object' ? init : {};
      const method = String(options.method || 'GET').toUpperCase();
      const wantsToken = method !== 'GET' || TOKEN_GET_PREFIXES.some((p) => path.startsWith(p));
      const t = wantsToken ? token.get() : '';
      if (!t || hasAuthorization(options.headers)) return url === text ? null : { url, init };
      return { url, init: { ...options, headers: withBearer(options.headers, t) } };
    }

    // A plain GET of a root-relative preset or picture, which the program
    // also carries in its packaged copy.
    function isPackagedRead(input, init) {
      if (typeof input !== 'string' || !PACKAGED_PREFIXES.some((p) => input.startsWith(p))) return false;
      const method = init && typeof init === 'object' && init.method ? String(init.method).toUpperCase() : 'GET';
      return method === 'GET';
    }

    // The page's fetch, wrapped; any failure inside the wrapper lets the
    // request go out as it was given.
    function wrapFetch(original) {
      if (typeof original !== 'function' || !tokenMode) return original;
      const wrapped = function zorvanFetch(input, init) {
        let url = input;
        let options = init;
        try {
          const r = route(input, init);
          if (r) {
            url = r.url;
            options = r.init;
          }
        } catch (err) {
          url = input;
          options = init;
        }
        const send = (u, o) => (o === undefined ? original.call(root, u) : original.call(root, u, o));
        if (url === input || !isPackagedRead(input, init)) return send(url, options);
        // with the server out of reach (offline play), the program's own
        // packaged copy of a preset or picture still answers
        const sent = send(url, options);
        return sent && typeof sent.catch === 'function' ? sent.catch(() => send(input, init)) : sent;
      };
      wrapped.zorvanBridge = true;
      return wrapped;
    }

    return { token, apiUrl, route, wrapFetch, tokenMode, serverOrigin, pageOrigin };
  }

  // ---- installing on the page ----

  if (typeof root.__SERVER_URL__ !== 'string') root.__SERVER_URL__ = '';
  const bridge = createBridge({
    serverUrl: root.__SERVER_URL__,
    location: root.location,
    storage: () => root.localStorage,
  });
  if (!root.ZorvanToken) root.ZorvanToken = bridge.token;
  if (typeof root.apiUrl !== 'function') root.apiUrl = bridge.apiUrl;
  if (typeof root.fetch === 'function' && !root.fetch.zorvanBridge) root.fetch = bridge.wrapFetch(root.fetch);

  const ZorvanApiBridge = { TOKEN_KEY, PREFIXES, createBridge, parseOrigin, pageOriginOf, hasAuthorization };
  if (typeof module === 'object' && module.exports) module.exports = ZorvanApiBridge;
})(globalThis);
