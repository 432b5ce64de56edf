// Runs in the browser: loads every event of a Phoenix file through the Phoenix event display's own loader and
// writes what it built (three.js objects per collection) into the page, for check-phoenix-file.mjs to compare.
import { PhoenixLoader } from 'phoenix-event-display/dist/loaders/phoenix-loader';
import { Group } from 'three';

function describeObject(object) {
  if (object.isPoints) {
    return { kind: 'points', color: object.material.color.getHex(), positions: Array.from(object.geometry.attributes.position.array) };
  }

  if (object.isMesh) {
    return {
      kind: 'mesh',
      color: object.material.color.getHex(),
      position: object.position.toArray(),
      size: object.geometry.parameters,
      matrixWorld: object.matrixWorld.toArray(),
    };
  }

  // A track is a group of a tube and a line through the same points.
  const line = object.children.find((child) => child.isLine);

  if (line) {
    const points = line.geometry.attributes.position.array;
    const n = points.length;
    return { kind: 'track', color: line.material.color.getHex(), start: Array.from(points.slice(0, 3)), end: Array.from(points.slice(n - 3, n)) };
  }

  return { kind: 'other', type: object.type };
}

// The stand-ins of the display's scene and menus: the loader hands them the groups it builds.
function loadEvent(loader, eventData) {
  const scene = new Group();
  const messages = [];
  const graphicsLibrary = {
    addEventDataTypeGroup(typeName) {
      const group = new Group();
      group.name = typeName;
      scene.add(group);
      return group;
    },
    getSceneManager() {
      return { scaleJets() {}, scaleChildObjects() {} };
    },
  };
  const ui = { addEventDataTypeFolder() {}, addCollection() {}, getUIMenus: () => [] };
  const infoLogger = { add: (text, label) => messages.push(`${label}: ${text}`) };

  loader.buildEventData(eventData, graphicsLibrary, ui, infoLogger);
  scene.updateMatrixWorld(true);

  const collections = {};

  for (const typeGroup of scene.children) {
    for (const collectionGroup of typeGroup.children) {
      // Which type the loader's search by name finds the collection under.
      const found = loader.getCollection(collectionGroup.name);
      const foundType = Object.keys(eventData).find((type) => eventData[type] && eventData[type][collectionGroup.name] === found);
      (collections[collectionGroup.name] ??= []).push({
        type: typeGroup.name,
        foundType,
        objects: collectionGroup.children.map(describeObject),
      });
    }
  }

  return { messages, metadata: loader.getEventMetadata(), collectionNames: loader.getCollections(), collections };
}

const result = {};

try {
  const data = JSON.parse(window.phoenixText);
  const loader = new PhoenixLoader();
  result.eventKeys = loader.getEventsList(data);
  result.events = {};

  for (const key of result.eventKeys) {
    result.events[key] = loadEvent(loader, data[key]);
  }
} catch (error) {
  result.error = String(error && error.stack ? error.stack : error);
}

const bytes = new TextEncoder().encode(JSON.stringify(result));
let binary = '';

for (let i = 0; i < bytes.length; i += 0x8000) {
  binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
}

document.getElementById('result').textContent = btoa(binary);
