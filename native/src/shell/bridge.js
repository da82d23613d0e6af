// Injected by the window shell at document start, before the page's scripts.
// Calls travel as one envelope {id, method, params} to the native side, which
// settles the promise of that id through __VANTEL_INTERNAL__.settle.
(() => {
  'use strict';
  if (window.__VANTEL__) return;

  const channel = window.webkit.messageHandlers.vantel;
  const pending = new Map();
  const listeners = new Map(); // event name -> Map(handler id -> handler)
  let nextCallId = 1;
  let nextHandlerId = 1;

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const id = nextCallId++;
      pending.set(id, { resolve, reject });
      try {
        channel.postMessage(JSON.stringify({ id, method: String(command), params: args === undefined ? {} : args }));
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  }

  // The handler receives the event's payload. The returned function ends the
  // subscription.
  async function listen(event, handler) {
    const id = nextHandlerId++;
    let handlers = listeners.get(event);
    if (!handlers) {
      handlers = new Map();
      listeners.set(event, handlers);
    }
    handlers.set(id, handler);
    const forget = () => {
      const current = listeners.get(event);
      if (!current || !current.delete(id)) return false;
      if (current.size === 0) listeners.delete(event);
      return true;
    };
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (error) {
      forget();
      throw error;
    }
    return () => {
      if (forget()) invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
    };
  }

  function settle(id, ok, value) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (ok) call.resolve(value);
    else call.reject(value);
  }

  function dispatch(event, payload) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers.values()]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  // A drag region cannot move the window; its double click toggles maximized.
  document.addEventListener('dblclick', (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element)) return;
    const marker = target.getAttribute('data-vantel-drag-region');
    if (marker === null || marker === 'false') return;
    invoke('plugin:window|toggle_maximize', {}).catch(() => {});
  });

  Object.defineProperty(window, '__VANTEL_INTERNAL__', { value: Object.freeze({ settle, dispatch }) });
  Object.defineProperty(window, '__VANTEL__', { value: Object.freeze({ invoke, listen }), enumerable: true });
})();
